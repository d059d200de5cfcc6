// A cashier's clicks on a slow link: the real windows, offscreen, reach the server through the
// latency proxy at loopback, +2 and +10 ms round trip. Per click: the commands sent (each one
// round trip) and the statements in them, counted at the proxy, and the time to the painted
// answer; beside it its floor, the fewest statements the click needs as bare queries, one round
// trip each, through the same proxy. Program and floor alternate click by click, round by round.
// A private server is started unless BUFFETPOS_DB_PORT names one.
// The hand-over is clicked on the shift page of the real main window. Each click is checked
// against the window or the database afterwards: a click that did not do its work fails the run.
// Without a display it runs offscreen.
//   build/bench/bench_slowlink [rounds]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/ledger/shift_page.h"
#include "bench_support.h"
#include "core/database/schema_upgrade.h"
#include "core/kit/modal.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/permissions.h"
#include "core/state/program_state.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "latency_proxy.h"
#include "test_db.h"
#include "test_helpers.h"
#include "ui_ShiftPage.h"
#include "ui_TableOrderWindow.h"

namespace {

// A click that did not do its work would be timed as if it had: the run then fails.
bool g_broken = false;
void broken(const QString& what) {
  g_broken = true;
  std::fprintf(stderr, "%s\n", qPrintable(what));
}


struct Side {
  std::vector<double> ms;
  std::vector<double> commands, statements;
};
struct Figures {
  Side program, floor;
  bool has_floor = false;
};

// The clicks in the order they are made, and their figures by link.
const char* const kActions[] = {"floor click, in-use table", "order window opened",  "party + on a free table",
                                "开台",                      "ordering a line",      "take back",
                                "change table",              "panel again",          "checkout (after the meal)",
                                "second-consumption line",   "清台 unpaid second consumption",
                                "hand-over (交班)"};

// The floor's panel forgotten before a click that must show it again: a click that read nothing
// would otherwise pass with what the click before it showed.
void forget_floor_panel() {
  front_desk_state().selected_table_id.clear();
  front_desk_state().floor_panel = {};
}
// The panel shows the table with its open bill.
bool panel_shows(const QString& table, const QString& serial) {
  const FrontDeskState& fd = front_desk_state();
  return fd.selected_table_id == table && fd.floor_panel.id == table && !serial.isEmpty() &&
         fd.floor_panel.serial == serial;
}

void click_named(QWidget* w, const QString& name) {
  if (auto* b = w->findChild<QPushButton*>(name)) b->click();
}

// Answers every window the clicks open as a cashier would: quantity 1 on the pad, 1000 on a
// payment keypad and collect, the first free table to move to, Enter on the clearing window.
int answer(QDialog& d) {
  const QString kind = d.metaObject()->className();
  if (kind == "QuantityPadWindow") {
    click_named(&d, "按钮1");
    click_named(&d, "按钮EX1");
  } else if (kind == "CheckoutWindow" || kind == "SecondConsumptionWindow") {
    for (const char* k : {"按钮1", "按钮0", "按钮0", "按钮0"}) click_named(&d, k);
    click_named(&d, "收银按钮");
  } else if (kind == "ChangeTableWindow") {
    if (auto* list = d.findChild<QListWidget*>("换台列表框"); list && list->count() > 0)
      emit list->itemDoubleClicked(list->item(0));
  } else if (kind == "ClearTableWindow") {
    if (QWidget* box = d.findChild<QWidget*>("清台编辑框")) QTest::keyClick(box, Qt::Key_Return);
  } else if (kind == "MessageWindow") {
    return QDialog::Accepted;
  }
  return d.result();
}

class Bench {
 public:
  Bench(load::LatencyProxy& proxy, db::Connection& direct, db::Connection& floor_conn)
      : proxy_(proxy), direct_(direct), floor_(floor_conn) {}

  // Times one click (the program's windows painted, events handled) and counts what it sent.
  void program(const QString& action, const std::function<void()>& click) {
    measure(figures_[action].program, click, true);
  }
  void floor(const QString& action, const std::vector<std::pair<QString, db::Values>>& statements) {
    Figures& f = figures_[action];
    f.has_floor = true;
    measure(
        f.floor,
        [&] {
          for (const auto& [sql, values] : statements)
            if (!floor_.run(sql, values)) broken("floor statement failed: " + floor_.last_error());
        },
        false);
  }
  std::map<QString, Figures>& figures() { return figures_; }

 private:
  // The floor paints nothing of its own: the program's windows are repainted on its side only.
  void measure(Side& side, const std::function<void()>& f, bool repaint_windows) {
    QApplication::processEvents();
    const std::uint64_t c0 = proxy_.commands(), s0 = proxy_.statements();
    QElapsedTimer t;
    t.start();
    f();
    if (repaint_windows)
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
    QApplication::processEvents();
    side.ms.push_back(t.nsecsElapsed() / 1e6);
    side.commands.push_back(static_cast<double>(proxy_.commands() - c0));
    side.statements.push_back(static_cast<double>(proxy_.statements() - s0));
  }
  load::LatencyProxy& proxy_;
  db::Connection& direct_;
  db::Connection& floor_;
  std::map<QString, Figures> figures_;
};

const QString kBump = "update 刷新 set 刷新=IF(刷新+0>=99,1,刷新+1) where id=1";

// One round of every click at one link: program and floor click by click.
void round(Bench& b, db::Connection& direct, ShiftPage& shift, int n) {
  const QString table_name = QString("R%1").arg(n, 4, 10, QChar('0'));
  direct.run("insert into 桌台 (桌号,区位) values (?,'一区')", {table_name});
  const QString table = QString::number(direct.insert_id());
  const QString floor_table = first_value(direct, "select 编号 from 桌台 where 桌号='FLOOR'");
  const QString floor_serial = QString("F%1").arg(n);
  const db::Values floor_key{floor_table.toLongLong()};
  const QString look = "select t.编号,t.桌号,t.状态,t.流水,t.时间,z.酒水,z.押金,z.餐具,z.锅底,z.成老童 from 桌台 t "
                       "left join 账单 z on z.流水=t.流水 where t.编号=?";
  direct.run("update 设置 set 消费模式='后结算' where id=1");
  state().settings_row.消费模式 = "后结算";

  select_floor_table(table);
  {
    auto w = std::make_unique<TableOrderWindow>();
    w->show();
    QApplication::processEvents();
    const QString adults = w->form()->后结算_成人编辑框->text();
    b.program("party + on a free table", [&] { w->form()->成人加按钮->click(); });
    if (w->form()->后结算_成人编辑框->text().toInt() != adults.toInt() + 1)
      broken(QString("round %1: party + left %2 adults at %3").arg(n).arg(w->form()->后结算_成人编辑框->text(), adults));
    b.program("开台", [&] { w->form()->后结算_开台按钮->click(); });
  }
  if (first_value(direct, "select 状态 from 桌台 where 编号=?", {table.toLongLong()}) != "使用中")
    broken(QString("round %1: the table was not opened").arg(n));
  b.floor("开台", {{"update 桌台 set 状态='使用中',流水=? where 编号=? and 状态 in ('虚席以待','预留中','停用中')",
                    {floor_serial, floor_table.toLongLong()}},
                   {"insert into 账单 (流水,桌号,人次,成人,押金,现金消费,结算) values (?,'FLOOR','1','1','20.00','60.00','0')",
                    {floor_serial}},
                   {kBump, {}}});
  const QString open_serial = first_value(direct, "select 流水 from 桌台 where 编号=?", {table.toLongLong()});
  forget_floor_panel();
  b.program("floor click, in-use table", [&] { select_floor_table(table); });
  if (!panel_shows(table, open_serial)) broken(QString("round %1: the floor click did not show the table").arg(n));
  b.floor("floor click, in-use table", {{look, floor_key}});
  std::unique_ptr<TableOrderWindow> w;
  b.program("order window opened", [&] {
    w = std::make_unique<TableOrderWindow>();
    w->show();
  });
  // The window lists the 20 goods on sale, and the table's bill is its own.
  if (!w->isVisible() || w->form()->商品列表框->model() == nullptr || w->form()->商品列表框->model()->rowCount() != 20 ||
      front_desk_state().floor_panel.serial != open_serial)
    broken(QString("round %1: the order window did not open on the table's bill with the goods on sale").arg(n));
  b.floor("order window opened", {{look, floor_key},
                                  {"select id,名称,数量,单价,商品编号 from 酒水账单 where 流水=?", {floor_serial}},
                                  {"select id,名称,数量,价格 from 商品 where 状态='0'", {}},
                                  {"select 名称 from 分类 where 类型='商品类型'", {}},
                                  {"select id,锅底,价格 from 锅底", {}}});
  // The quantity of the bill's ordered lines, all of them.
  const auto ordered = [&] {
    return first_value(direct, "select coalesce(sum(数量),0) from 酒水账单 where 流水=?", {open_serial}).toDouble();
  };
  const double before_order = ordered();
  b.program("ordering a line", [&] { w->on_order_goods_double_clicked(1); });
  const double after_order = ordered();
  if (after_order <= before_order) broken(QString("round %1: no line was ordered").arg(n));
  b.floor("ordering a line", {{"update 商品 set 数量=数量-1 where id=1 and 数量>=1", {}},
                              {"insert into 酒水账单 (流水,名称,数量,单价,商品编号) values (?,'G1','1','5.00',1)", {floor_serial}},
                              {"update 账单 set 酒水='5.00',现金消费='65.00' where 流水=? and 结算='0'", {floor_serial}}});
  b.program("take back", [&] { w->on_order_cart_double_clicked(1); });
  if (ordered() >= after_order) broken(QString("round %1: nothing was taken back").arg(n));
  b.floor("take back", {{"delete from 酒水账单 where 流水=? and 商品编号=1", {floor_serial}},
                        {"update 商品 set 数量=数量+1 where id=1", {}},
                        {"update 账单 set 酒水='0.00',现金消费='60.00' where 流水=? and 结算='0'", {floor_serial}}});
  b.program("change table", [&] { w->form()->按钮EX2->click(); });
  b.floor("change table", {{"update 桌台 set 状态='使用中',流水=? where 桌号='FLOOR2' and 状态='虚席以待'", {floor_serial}},
                           {"update 桌台 set 状态='虚席以待',流水='' where 编号=? and 流水=?", {floor_table.toLongLong(), floor_serial}},
                           {"update 账单 set 桌号='FLOOR2' where 流水=?", {floor_serial}},
                           {kBump, {}}});
  direct.run("update 桌台 set 状态='虚席以待',流水='' where 桌号='FLOOR2'");
  direct.run("update 桌台 set 状态='使用中',流水=? where 编号=?", {floor_serial, floor_table.toLongLong()});
  w.reset();
  const QString moved_to = first_value(direct, "select 编号 from 桌台 where 流水=?", {open_serial});
  // The bill on another table, that table holding it: a move that did not happen would be timed as one.
  if (moved_to == "<none>" || moved_to == table ||
      first_value(direct, "select 桌号 from 账单 where 流水=?", {open_serial}) !=
          first_value(direct, "select 桌号 from 桌台 where 编号=?", {moved_to.toLongLong()}))
    broken(QString("round %1: the table was not changed").arg(n));
  forget_floor_panel();
  b.program("panel again", [&] { select_floor_table(moved_to); });
  if (!panel_shows(moved_to, open_serial)) broken(QString("round %1: the panel did not show the moved table").arg(n));
  b.floor("panel again", {{look, floor_key}});
  w = std::make_unique<TableOrderWindow>();
  w->show();
  b.program("checkout (after the meal)", [&] { w->form()->后结算_结算按钮->click(); });
  if (first_value(direct, "select 结算 from 账单 where 流水=?", {open_serial}) != "1")
    broken(QString("round %1: the bill was not settled").arg(n));
  b.floor("checkout (after the meal)",
          {{"update 账单 set 结算='1',现金消费='60.00',操作员='admin' where 流水=? and 结算='0'", {floor_serial}},
           {"insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values (?,'FLOOR','消费金额','60.00','admin','0')",
            {floor_serial}},
           {"update 桌台 set 状态='虚席以待',流水='' where 编号=? and 流水=?", {floor_table.toLongLong(), floor_serial}},
           {kBump, {}}});
  w.reset();

  // Paying first: a table open with its bill paid; a line of goods is a second consumption, and
  // clearing the table first has it paid.
  direct.run("update 设置 set 消费模式='先结算' where id=1");
  state().settings_row.消费模式 = "先结算";
  const QString paid_serial = QString("P%1").arg(n);
  direct.run("insert into 桌台 (桌号,区位,状态,流水,时间) values (?,'一区','使用中',?,'2026年01月01日12时00分00秒')",
             {table_name + "P", paid_serial});
  const QString paid_table = QString::number(direct.insert_id());
  direct.run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,餐具,酒水,成老童,自定义押金,结算,时间段,锅底) "
             "values (?,?,'2','0','2','0','40.00','164.00','4.00','0.00','120.00','假','1','48-58-28','0')",
             {paid_serial, table_name + "P"});
  // Its first payment, booked as the checkout books it: the deposit returned comes out of it.
  direct.run("insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values (?,?,'消费金额','164.00','admin','0')",
             {paid_serial, table_name + "P"});
  select_floor_table(paid_table);
  w = std::make_unique<TableOrderWindow>();
  w->show();
  b.program("second-consumption line", [&] { w->on_order_goods_double_clicked(1); });
  if (first_value(direct, "select count(*) from 二消表 where 自动编号=?", {paid_serial}) != "1")
    broken(QString("round %1: no second-consumption line is pending").arg(n));
  b.floor("second-consumption line",
          {{"update 商品 set 数量=数量-1 where id=1 and 数量>=1", {}},
           {"insert into 二消表 (名称,数量,单价,编号,自动编号,锅底编号) values ('G1','1','5.00',1,?,0)", {floor_serial}}});
  b.program("清台 unpaid second consumption", [&] { w->form()->按钮EX3->click(); });
  b.floor("清台 unpaid second consumption",
          {{"insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values (?,'FLOOR','二次消费','5.00','admin','0')",
            {floor_serial}},
           {"delete from 二消表 where 自动编号=?", {floor_serial}},
           {"update 账单 set 现金消费='65.00',清台备注='' where 流水=?", {floor_serial}},
           {"insert into 交班 (流水,桌号,消费类型,支出,操作员,交班状态) values (?,'FLOOR','退押金','40.00','admin','0')",
            {floor_serial}},
           {"update 桌台 set 状态='虚席以待',流水='' where 编号=? and 流水=?", {floor_table.toLongLong(), floor_serial}},
           {kBump, {}}});
  w.reset();
  // A refused clearing would be timed as if it were one.
  if (first_value(direct, "select 流水 from 桌台 where 编号=?", {paid_table.toLongLong()}) == paid_serial)
    broken(QString("round %1: the table was not cleared").arg(n));
  direct.run("update 桌台 set 状态='虚席以待',流水='' where 桌号='FLOOR'");

  // The hand-over of what the round booked, on the page that lists it; the floor hands over
  // another operator's rows as bare statements and reads the list again.
  for (const char* income : {"60.00", "5.00", "12.50"})
    direct.run("insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values (?,'FLOOR','消费金额',?,'乙','0')",
               {floor_serial, income});
  shift.fill();
  b.program("hand-over (交班)", [&] { shift.form()->交班按钮->click(); });
  if (first_value(direct, "select count(*) from 交班 where 操作员='admin' and 交班状态='0'") != "0")
    broken(QString("round %1: the shift was not handed over").arg(n));
  b.floor("hand-over (交班)",
          {{"select 收入,支出 from 交班 where 交班状态='0' and 操作员='乙'", {}},
           {"update 交班 set 交班状态='1' where 交班状态='0' and 操作员='乙'", {}},
           {"insert into 日记账 set 摘要='交班现金',收入='77.50',操作员='乙',时间='2026-01-01',详细时间='2026-01-01 12:00:00'", {}},
           {"select * from 交班 where 交班状态='0' and 操作员='乙'", {}}});
}

void print(const char* link, std::map<QString, Figures>& figures, int rounds) {
  std::printf("\n%s, %d rounds, program | floor: commands (round trips), statements, ms median [min-max]\n", link, rounds);
  for (const char* action : kActions) {
    const auto it = figures.find(QString::fromUtf8(action));
    if (it == figures.end()) continue;
    const auto line = [](const Side& s) {
      if (s.ms.empty()) return std::string("      -");
      char out[160];
      std::snprintf(out, sizeof out, "%3.0f rt %3.0f st %6.1f ms [%5.1f-%5.1f]", bench::median(s.commands),
                    bench::median(s.statements), bench::median(s.ms), *std::min_element(s.ms.begin(), s.ms.end()),
                    *std::max_element(s.ms.begin(), s.ms.end()));
      return std::string(out);
    };
    std::printf("  %-34s %s | %s\n", action, line(it->second.program).c_str(), line(it->second.floor).c_str());
  }
  std::printf("%s, ratio program / floor, medians\n", link);
  for (const char* action : kActions)
    if (const auto it = figures.find(QString::fromUtf8(action)); it != figures.end() && it->second.has_floor)
      bench::print_ratio(action, it->second.program.ms, it->second.floor.ms);
}

}  // namespace

int main(int argc, char** argv) {
  bench::fall_back_to_offscreen();
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 5;
  QDir::setCurrent(BUFFETPOS_RUN_DIR);
  bench::ServerForRun server;
  TestDatabase database;
  init_statics();
  ProgramState& s = state();
  auto direct = database.connect();
  bool ok = direct && upgrade_schema(direct.get()).isEmpty() && direct->run("update 设置 set 帮助提示='否',打印='否|1|否|1|否|1',无限库存='否',押金='20',餐具='2' where id=1") &&
            direct->run("insert into 分类 (名称,类型) values ('酒水','商品类型')") &&
            direct->run("insert into 桌台 (桌号,区位) values ('FLOOR','二区'),('FLOOR2','二区')") &&
            // A free table in the cashier's area from the first round on, for the change of table.
            direct->run("insert into 桌台 (桌号,区位) values ('R','一区')");
  for (int g = 1; g <= 20 && ok; ++g)
    ok = direct->run("insert into 商品 (id,名称,价格,数量,拼音,商品类型,状态) values (?,?,'5.00',100000,'SP','酒水','0')",
                     {g, QString("商品%1").arg(g)});
  if (!ok) {
    std::fprintf(stderr, "set-up failed: %s\n", direct ? qPrintable(direct->last_error()) : "no connection");
    return 1;
  }
  s.period_prices = {"48", "58", "28"};
  front_desk_state().floor_area = "一区";
  set_modal_hook(answer);
  set_message_box_hook([](QMessageBox&) { return QMessageBox::Yes; });

  struct Link {
    const char* name;
    int delay_ms;  // each way
  };
  const Link links[] = {{"loopback (proxy, no delay)", 0}, {"+2 ms RTT", 1}, {"+10 ms RTT", 5}};
  int n = 0;
  for (const Link& link : links) {
    load::LatencyProxy proxy(database.params().port, link.delay_ms);
    db::ConnectParams params = database.params();
    params.port = proxy.port();
    params.alive_lock = "bench terminal";
    s.db_connection = db::Connection::open(params);
    auto floor_conn = db::Connection::open(params);
    if (!s.db_connection || !floor_conn) return 1;
    if (const auto admin = read_operator_account(*s.db_connection, "admin"); admin.found)
      set_current_operator(*admin.found);
    Bench b(proxy, *direct, *floor_conn);
    clear_main_window_registrations();
    register_ledger_pages();
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->open_page(MainPage::Shift);
    ShiftPage* shift = window->findChild<ShiftPage*>();
    if (!shift) return 1;
    round(b, *direct, *shift, n++);  // warms the caches: not counted
    b.figures().clear();
    for (int r = 0; r < rounds; ++r) round(b, *direct, *shift, n++);
    print(link.name, b.figures(), rounds);
    window.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s.db_connection.reset();
  }
  set_modal_hook({});
  set_message_box_hook({});
  direct.reset();
  free_statics();
  return g_broken ? 1 : 0;
}
