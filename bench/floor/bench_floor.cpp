// The cost of a floor redraw (fill_table_grid) of one area of 500 tables, laid out and painted,
// against a bare QStandardItemModel fill with the same pictures in the same kind of view, and
// against the bare query the redraw makes. Then the order window on an in-use table with 50
// ordered lines among 500 goods on sale, each with a 30 KB picture: opened, shown and painted,
// against its floor, the bare form set up, shown and painted plus the bare queries of what it
// lists: a new window against a new bare form (the headline), and the window the floor keeps since
// the last opening, refilled, against a kept bare form refilled; and one keystroke of the initials
// search against its bare query into a bare model. In every comparison the sides take turns round
// by round. A private server is started unless BUFFETPOS_DB_PORT names one.
// Every timed redraw must show every table of the area with its state's picture, and every opening
// and keystroke list what the window lists, or the run fails. Without a display it runs offscreen.
//   build/bench/bench_floor [tables] [rounds] [goods]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/state/program_state.h"
#include "frontdesk/floor/floor_page.h"
#include "frontdesk/floor/table_grid_model.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "helpers.h"
#include "test_db.h"
#include "test_helpers.h"
#include "ui_FloorPage.h"
#include "ui_TableOrderWindow.h"

namespace {

const char* const kStates[] = {"虚席以待", "使用中", "超时了", "预留中", "停用中"};
const QString kQuery = "select 编号,桌号,状态,时间 from `桌台` where `区位`=? order by 桌号 asc";

bool prepare(db::Connection& c, int tables) {
  const QString opened = format_local_time(1, QDateTime::currentDateTime().addSecs(-600));
  for (int i = 0; i < tables; ++i) {
    const QString state = kStates[i % 5];
    const bool open = i % 5 == 1 || i % 5 == 2;
    if (!c.run("insert into 桌台 (桌号,区位,状态,时间,流水) values (?,'一区',?,?,?)",
               {QString("桌%1").arg(i, 3, 10, QChar('0')), state, open ? opened : QString("100年1月1日"),
                open ? QString::number(i) : QString()}))
      return false;
  }
  return true;
}

// A side that listed other rows than the opening lists did other work than it: counted, and the
// run then fails.
int g_wrong_listings = 0;
int g_wrong_redraws = 0;
int rows_of(QTableView* list) { return list->model() ? list->model()->rowCount() : -1; }
void expect_rows(QTableView* list, int rows) {
  if (rows_of(list) != rows) ++g_wrong_listings;
}
// The bill's 50 lines in the cart and every good on sale.
void expect_opening_listed(Ui::TableOrderWindow* form, int goods) {
  expect_rows(form->临时商品列表框, 50);
  expect_rows(form->商品列表框, goods);
}

}  // namespace

int main(int argc, char** argv) {
  bench::fall_back_to_offscreen();
  QApplication app(argc, argv);
  const int tables = argc > 1 ? QString(argv[1]).toInt() : 500;
  const int rounds = argc > 2 ? QString(argv[2]).toInt() : 50;
  const int goods = argc > 3 ? std::max(20, QString(argv[3]).toInt()) : 500;
  QDir::setCurrent(BUFFETPOS_RUN_DIR);
  bench::ServerForRun server;
  TestDatabase database;
  init_statics();
  ProgramState& s = state();
  s.db_connection = database.connect();
  if (!s.db_connection || !prepare(*s.db_connection, tables)) {
    std::fprintf(stderr, "set-up failed: %s\n", s.db_connection ? qPrintable(s.db_connection->last_error()) : "no connection");
    return 1;
  }
  s.current_user_role = "超级管理员";
  s.settings_row.设置限时 = 30;  // tables opened ten minutes ago: overtime ones go back to in use once
  front_desk_state().floor_area = "一区";
  db::Connection& conn = *s.db_connection;

  FloorPage page;
  page.resize(1000, 560);
  page.show();
  page.fill_table_grid();  // settles the states once: the timed redraws only read and draw
  QApplication::processEvents();

  // The same view, pictures and query, filled the plain way.
  std::array<QIcon, 5> pictures;
  for (int n = 1; n <= 5; ++n) pictures[n - 1] = QIcon(QDir::currentPath() + "/skin/zhuohao_skin/" + QString::number(n) + ".png");
  QListView bare;
  bare.setViewMode(QListView::IconMode);
  bare.setMovement(QListView::Static);
  bare.setResizeMode(QListView::Adjust);
  bare.setUniformItemSizes(true);
  bare.setWordWrap(true);
  bare.setIconSize(page.form()->图标列表框EX1->iconSize());
  bare.setGridSize(page.form()->图标列表框EX1->gridSize());
  bare.resize(page.form()->图标列表框EX1->size());
  QStandardItemModel model;
  bare.setModel(&model);
  bare.show();
  QApplication::processEvents();

  QListView* icons = page.form()->图标列表框EX1;
  const QStringList columns = {"编号", "桌号", "状态", "时间"};
  const auto query = [&] { conn.query_texts(kQuery, {QString("一区")}, columns); };
  const auto grid = [&] { page.fill_table_grid(); };
  const auto grid_painted = [&] {
    page.fill_table_grid();
    icons->repaint();
  };
  const auto bare_painted = [&] {
    const auto rows = conn.query_texts(kQuery, {QString("一区")}, columns);
    model.clear();
    for (const QStringList& row : *rows) {
      int picture = 0;
      for (int n = 0; n < 5; ++n)
        if (row[2] == kStates[n]) picture = n;
      auto* item = new QStandardItem(pictures[picture], row[1]);
      item->setData(row[0].toLongLong(), Qt::UserRole);
      model.appendRow(item);
    }
    bare.repaint();
  };
  const auto paint = [&] { icons->repaint(); };
  // What every redraw must show: each table of the area, in order, with its state's picture (the
  // states as the first redraw settled them).
  std::vector<std::pair<QString, int>> expected;
  for (const QStringList& row : conn.query_texts(kQuery, {QString("一区")}, columns).value_or(std::vector<QStringList>{}))
    for (int n = 0; n < 5; ++n)
      if (row[2] == kStates[n]) expected.emplace_back(row[1], n + 1);
  TableGridModel* shown = page.grid();
  const auto expect_every_table = [&] {
    bool same = shown->rowCount() == static_cast<int>(expected.size()) && static_cast<int>(expected.size()) == tables;
    for (int i = 1; same && i <= shown->rowCount(); ++i)
      same = shown->caption(i) == expected[static_cast<size_t>(i - 1)].first &&
             shown->picture(i) == expected[static_cast<size_t>(i - 1)].second;
    if (!same) ++g_wrong_redraws;
  };
  // After each side: the redraws are checked, and both views emptied before the next round, so
  // that a redraw that set nothing cannot pass on what the one before it showed.
  int side = 0;
  const auto redraw = bench::alternate_ms(rounds, {grid_painted, bare_painted, grid, query, paint}, [&] {
    if (side == 0 || side == 2) expect_every_table();
    if (side == 4) {
      shown->set_tables({});
      model.clear();
    }
    side = (side + 1) % 5;
  });

  // The order window of table 桌001 (in use, serial "1") with 50 ordered lines of 20 goods, among
  // `goods` goods on sale, each with a picture of 30 KB.
  QByteArray picture(30 * 1024, '\0');
  for (qsizetype i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 131) % 251);
  bool seeded = conn.run("insert into 账单 (流水,桌号,人次,成人,押金,现金消费,结算,时间段) "
                         "values ('1','桌001','2','2','40.00','500.00','0','28-48-18')");
  for (int g = 1; g <= goods && seeded; ++g)
    seeded = conn.run("insert into 商品 (名称,价格,数量,拼音,商品类型,状态,图片) values (?,'5.00',100,?,'酒水','0',?)",
                      {QString("商品%1").arg(g), g % 2 ? QString("SP") : QString("KL"), db::Value::bytes(picture)});
  for (int l = 1; l <= 50 && seeded; ++l)
    seeded = conn.run("insert into 酒水账单 (流水,名称,数量,单价,商品编号) values ('1',?,'1','5.00',?)",
                      {QString("商品%1").arg(l % 20 + 1), l % 20 + 1});
  const QString order_table =
      first_value(conn, "select 编号 from 桌台 where 桌号='桌001'");
  // What the window lists, read bare (the columns shown), each list's rows into a flat model of
  // the bare form (the view's own, made on the form's first filling): the same work as the
  // window's opening, done the plainest way.
  const auto bare_opening = [&](Ui::TableOrderWindow* form) {
    conn.query("select * from `桌台` where 编号=?", {order_table.toLongLong()});
    conn.query("SELECT * FROM `设置` where id=1");
    conn.query("select * from 账单 where 流水=?", {QString("1")});
    const auto list = [&](QTableView* view, int columns, const QString& sql, const db::Values& values,
                          const QStringList& names) {
      auto rows = conn.query_texts(sql, values, names);
      if (!form || !rows) return;
      auto* model = dynamic_cast<bench::FlatModel*>(view->model());
      if (!model) {
        model = new bench::FlatModel(columns);
        model->setParent(view);
        view->setModel(model);
      }
      model->fill(std::move(*rows));
    };
    list(form ? form->临时商品列表框 : nullptr, 4, "select 名称,数量,单价,商品编号 from 酒水账单 where 流水=?",
         {QString("1")}, {"名称", "数量", "单价", "商品编号"});
    list(form ? form->二次消费列表框 : nullptr, 5, "select 名称,数量,单价,编号,锅底编号 from 二消表 where 自动编号=?",
         {QString("1")}, {"名称", "数量", "单价", "编号", "锅底编号"});
    list(form ? form->商品列表框 : nullptr, 4, "select id,名称,数量,价格 from 商品 where 状态='0'", {},
         {"id", "名称", "数量", "价格"});
    list(form ? form->分类列表框 : nullptr, 1, "select 名称 from 分类 where 类型='商品类型'", {}, {"名称"});
    list(form ? form->后结算_锅底列表框 : nullptr, 3, "select id,锅底,价格 from 锅底", {}, {"id", "锅底", "价格"});
  };
  std::vector<std::vector<double>> order, keys;
  if (seeded && select_floor_table(order_table)) {
    // The floor's opening: shown modally, painted, closed.
    set_modal_hook([&](QDialog& d) {
      if (auto* w = dynamic_cast<TableOrderWindow*>(&d)) expect_opening_listed(w->form(), goods);
      d.repaint();
      QApplication::processEvents();
      return int(QDialog::Accepted);
    });
    QDialog kept_bare;
    Ui::TableOrderWindow kept_form;
    kept_form.setupUi(&kept_bare);
    bare_opening(&kept_form);
    expect_opening_listed(&kept_form, goods);
    kept_bare.show();
    QApplication::processEvents();
    order = bench::alternate_ms(
        rounds, {[&] {
                   TableOrderWindow w;
                   w.show();
                   w.repaint();
                   QApplication::processEvents();
                   expect_opening_listed(w.form(), goods);
                 },
                 [&] {
                   QDialog d;
                   Ui::TableOrderWindow form;
                   form.setupUi(&d);
                   bare_opening(&form);
                   expect_opening_listed(&form, goods);
                   d.show();
                   d.repaint();
                   QApplication::processEvents();
                 },
                 [&] { open_table_order_window(&page); },
                 [&] {
                   bare_opening(&kept_form);
                   expect_opening_listed(&kept_form, goods);
                   kept_bare.repaint();
                   QApplication::processEvents();
                 },
                 [&] { bare_opening(nullptr); }});
    set_modal_hook({});
    kept_bare.hide();
    // One keystroke of the initials search: the window's query, list and paint.
    TableOrderWindow w;
    w.show();
    QApplication::processEvents();
    QLineEdit* initials = w.findChild<QLineEdit*>("后结算_拼音编辑框");
    QTableView* list = w.findChild<QTableView*>("商品列表框");
    int key = 0;
    QTableView bare_list;
    bench::FlatModel bare_model(4);
    bare_list.setModel(&bare_model);
    bare_list.resize(list->size());
    bare_list.show();
    QApplication::processEvents();
    // Odd goods are "SP", even ones "KL": what each keystroke matches.
    const auto matching = [&] { return key % 2 ? (goods + 1) / 2 : goods / 2; };
    const auto search = [&](const QString& sql) {
      auto rows = conn.query_texts(sql, {db::Value::like("%", ++key % 2 ? "S" : "K", "%")},
                                   {"id", "名称", "数量", "价格"});
      if (rows) bare_model.fill(std::move(*rows));
      if (!rows || bare_model.rowCount() != matching()) ++g_wrong_listings;
      bare_list.repaint();
    };
    keys = bench::alternate_ms(rounds, {[&] {
                                          initials->setText(++key % 2 ? "S" : "K");
                                          expect_rows(list, matching());
                                          list->repaint();
                                        },
                                        [&] { search("select id,名称,数量,价格 from 商品 where 拼音 like ? and 状态='0'"); },
                                        [&] { search("select * from 商品 where 拼音 like ? and 状态='0'"); }});
  }
  std::printf("floor redraw of %d tables, %d rounds, sides alternating\n", tables, rounds);
  bench::print_side("fill_table_grid, painted:", redraw[0]);
  bench::print_side("bare QStandardItemModel fill, painted:", redraw[1]);
  bench::print_side("fill_table_grid (query, items, overtime):", redraw[2]);
  bench::print_side("bare query:", redraw[3]);
  bench::print_side("painting the icons alone:", redraw[4]);
  bench::print_ratio("ratio redraw / bare model fill (painted):", redraw[0], redraw[1]);
  bench::print_ratio("ratio redraw / its query (not painted):", redraw[2], redraw[3]);
  if (!order.empty()) {
    std::printf("order window on an in-use table with 50 lines among %d goods with pictures, %d rounds, alternating\n",
                goods, rounds);
    bench::print_side("a new window, shown and painted:", order[0]);
    bench::print_side("a new bare form, its lists filled, painted:", order[1]);
    bench::print_ratio("ratio new window / new bare form:", order[0], order[1], 1.5);
    bench::print_side("the floor's kept window, refilled, painted:", order[2]);
    bench::print_side("a kept bare form, refilled, painted:", order[3]);
    bench::print_ratio("ratio kept window / kept bare form:", order[2], order[3]);
    bench::print_side("of which the bare queries:", order[4]);
    std::printf("one keystroke of the initials search (%d goods match), %d rounds, alternating\n", goods / 2, rounds);
    bench::print_side("the window's search, listed and painted:", keys[0]);
    bench::print_side("bare query of the listed columns + model:", keys[1]);
    bench::print_side("the same with select * (pictures):", keys[2]);
    bench::print_ratio("ratio search / bare:", keys[0], keys[1]);
  }
  s.db_connection.reset();
  free_statics();
  if (order.empty()) {
    std::fprintf(stderr, "the order window's set-up failed: %s\n", qPrintable(conn.last_error()));
    return 1;
  }
  if (g_wrong_redraws > 0) {
    std::fprintf(stderr, "%d of %d redraws did not show the area's %d tables with their states\n", g_wrong_redraws,
                 2 * rounds, tables);
    return 1;
  }
  if (g_wrong_listings > 0) {
    std::fprintf(stderr, "%d openings or keystrokes listed other rows than the bill's 50 lines, the goods on sale "
                 "or the goods matching\n", g_wrong_listings);
    return 1;
  }
  return 0;
}
