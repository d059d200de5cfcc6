// The cost of a floor redraw (fill_table_grid) of one area of 500 tables, laid out and painted,
// against a bare QStandardItemModel fill with the same pictures in the same kind of view, and
// against the bare query the redraw makes.
//   BUFFETPOS_DB_PORT=... QT_QPA_PLATFORM=offscreen build/bench/bench_floor [tables] [rounds]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QStandardItemModel>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "floor/floor_page.h"
#include "front_desk_state.h"
#include "helpers.h"
#include "program_state.h"
#include "test_db.h"
#include "ui_FloorPage.h"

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

// Median of the rounds, in microseconds.
template <typename F>
double median_us(int rounds, F&& f) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer clock;
    clock.start();
    f();
    t.push_back(static_cast<double>(clock.nsecsElapsed()) / 1000.0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int tables = argc > 1 ? QString(argv[1]).toInt() : 500;
  const int rounds = argc > 2 ? QString(argv[2]).toInt() : 50;
  QDir::setCurrent(BUFFETPOS_RUN_DIR);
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
  const double query_us = median_us(rounds, [&] { conn.query_texts(kQuery, {QString("一区")}, columns); });
  const double grid_us = median_us(rounds, [&] { page.fill_table_grid(); });
  const double grid_painted_us = median_us(rounds, [&] {
    page.fill_table_grid();
    icons->repaint();
  });
  const double bare_painted_us = median_us(rounds, [&] {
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
  });
  const double paint_us = median_us(rounds, [&] { icons->repaint(); });
  std::printf("floor redraw of %d tables, median of %d rounds\n", tables, rounds);
  std::printf("  fill_table_grid, painted:                   %7.0f us\n", grid_painted_us);
  std::printf("  bare QStandardItemModel fill, painted:      %7.0f us\n", bare_painted_us);
  std::printf("  fill_table_grid (query, items, overtime):   %7.0f us\n", grid_us);
  std::printf("  bare query:                                 %7.0f us\n", query_us);
  std::printf("  painting the icons alone:                   %7.0f us\n", paint_us);
  std::printf("  ratio redraw / bare model fill (both painted): %.2f\n", grid_painted_us / bare_painted_us);
  std::printf("  ratio redraw / its query (before painting):    %.2f\n", grid_us / query_us);
  s.db_connection.reset();
  free_statics();
  return 0;
}
