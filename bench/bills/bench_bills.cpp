// Opening the bills page on a day of many bills, ten times: the page's button as the cashier
// clicks it, the list painted; against its floor, the bare query of the listed columns into a flat
// minimal model (one text per cell) in a bare view, painted. Each side runs in a process of its
// own (this program started again), so that what one side's rows hold cannot slow the other's
// openings; the two take turns opening by opening. Times of the first, median and last opening,
// and the heap the rows hold and the resident memory on each side. Every opening of either side
// must list every bill of the day, or the run fails. A private server is started unless
// BUFFETPOS_DB_PORT names one.
//   build/bench/bench_bills [bills=100000] [openings=10]
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "backoffice/ledger/bills_page.h"
#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/ledger/ledger_pages.h"
#include "bench_support.h"
#include "core/kit/list_view.h"
#include "core/shell/main_lists.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "run_folder.h"
#include "side_process.h"
#include "test_db.h"
#include "ui_MainWindow.h"

namespace {

constexpr int kRowsPerInsert = 1000;

// Bills of one day, one in seven not settled yet. The values are made here, never typed.
bool seed(db::Connection& c, int bills, const QString& day) {
  for (int from = 0; from < bills; from += kRowsPerInsert) {
    QStringList rows;
    for (int i = from; i < std::min(bills, from + kRowsPerInsert); ++i)
      rows << QString("('%1','%2号桌','4','1','2','1','20.00','8.00','36.50','48-30-18','%3','收银员','%4 19:%5:00',"
                      "'%6','%7','晚上')")
                  .arg(QString("2014%1").arg(i, 10, 10, QChar('0')))
                  .arg(i % 40 + 1)
                  .arg(QString::number(168 + i % 50) + ".50")
                  .arg(day)
                  .arg(i % 60, 2, 10, QChar('0'))
                  .arg(day)
                  .arg(i % 7 == 0 ? "0" : "1");
    if (!c.run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,餐具,酒水,成老童,现金消费,操作员,详细时间,"
               "时间,结算,时间段) values " +
               rows.join(',')))
      return false;
  }
  return true;
}

// The page's process: the bills page on the main window, as the cashier opens it again and again.
int page_child() {
  bench::ProgramOnDatabase program(bench::ProgramOnDatabase::Parents);
  if (!program.connection()) return 1;
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  register_ledger_pages();
  auto* main = new MainWindow;
  main->show();
  QApplication::processEvents();
  // A page is built when first shown; left, it lets its rows go: the openings timed start from
  // the page built and empty, the rows of its first showing gone.
  main->open_page(MainPage::Bills);
  main->open_page(MainPage::Floor);
  QTableView* list = main->findChild<BillsPage*>()->list();
  const int status = bench::serve_openings({{"list",
                                             {list,
                                              [&] {
                                                main->open_page(MainPage::Bills);
                                                return true;
                                              },
                                              [&] { list_set_rows(list, {}); }}}});
  main->close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2 && QString(argv[1]) == "child")
    return QString(argv[2]) == "page" ? page_child() : bench::serve_flat_lists(app.arguments().mid(3));
  const int bills = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 100000;
  const int openings = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 10;
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  const QString day = ledger_today();
  QElapsedTimer t;
  t.start();
  if (!conn || !seed(*conn, bills, day)) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  init_field_name_arrays();  // the lists' columns, as the main window has them
  std::printf("seeded %d bills of %s in %.1f s\n", bills, qPrintable(day), t.nsecsElapsed() / 1e9);
  std::fflush(stdout);

  // The floor in a view of the page's list's size, the day bound into the same query, reading
  // what the page reads: the shown columns, the settled flag and the id.
  bench::SideProcess page({"page"});
  const auto size = page.ready() ? page.size() : std::nullopt;
  if (!size) {
    std::fprintf(stderr, "the page's process did not come up\n");
    return 1;
  }
  bench::SideProcess floor(QStringList{"floor"} + bench::flat_list_arguments(
      "list", conn->format(kBillDayQuery, {day}).value_or(QString()),
      state().bill_field_names.mid(0, 13) + QStringList{"结算", "id"}, *size));
  const auto figures = floor.ready() ? bench::time_child_openings(openings, {&page, &floor}) : std::nullopt;
  if (!figures) {
    std::fprintf(stderr, "a side's process failed\n");
    return 1;
  }
  const bench::ChildFigures &page_side = (*figures)[0], &floor_side = (*figures)[1];
  const bench::OpeningFigures *listed = &page_side.figures, *bare = &floor_side.figures;

  std::printf("bills %d, %d openings, each side in a process of its own, sides alternating\n", bills, openings);
  listed->print("bills page, painted:");
  bare->print("bare query + flat model:");
  std::printf("ratio first opening page / floor   %6.2f  (goal 1.5)\n", listed->ms.front() / bare->ms.front());
  std::printf("ratio last / first opening (page)  %6.2f  (goal 1.1)\n", listed->ms.back() / listed->ms.front());
  std::printf("ratio last / first opening (floor) %6.2f\n", bare->ms.back() / bare->ms.front());
  std::printf("ratio median opening page / floor  %6.2f\n", bench::median(listed->ms) / bench::median(bare->ms));
  std::printf("ratio rows' heap page / floor      %6.2f  (goal 1.3)\n", listed->heap_mib / bare->heap_mib);
  std::printf("resident memory at the peak        page %.1f MiB, floor %.1f MiB\n", page_side.peak_mib,
              floor_side.peak_mib);
  // A side that listed other rows than the day's bills timed other work.
  int wrong = 0;
  for (const auto* side : {&page_side, &floor_side})
    for (const int rows : side->rows)
      if (rows != bills) ++wrong;
  if (wrong > 0) {
    std::fprintf(stderr, "%d openings did not list the day's %d bills\n", wrong, bills);
    return 1;
  }
  return 0;
}
