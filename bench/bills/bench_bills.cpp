// Opening the bills page on a day of many bills, ten times in one process: the page's button as
// the cashier clicks it, the list painted; against its floor, the bare query of the listed
// columns into a flat minimal model (one text per cell) in a bare view, painted, the two taking
// turns opening by opening. Times of the
// first, median and last opening, and the heap the rows hold and the resident memory on each
// side. A private server is started unless BUFFETPOS_DB_PORT names one.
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
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "run_folder.h"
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


}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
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
  std::printf("seeded %d bills of %s in %.1f s\n", bills, qPrintable(day), t.nsecsElapsed() / 1e9);
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  register_ledger_pages();
  auto* main = new MainWindow;
  main->show();
  app.processEvents();
  // A page is built when first shown; left, it lets its rows go: the openings timed start from
  // the page built and empty, the rows of its first showing gone.
  main->open_page(MainPage::Bills);
  main->open_page(MainPage::Floor);
  QTableView* list = main->findChild<BillsPage*>()->list();
  const QStringList shown = state().bill_field_names.mid(0, 13);

  // The page, as the cashier opens it again and again, and its floor in a view of the same size,
  // the day bound into the same query, reading what the page reads: the shown columns, the
  // settled flag and the id. The sides take turns.
  bench::FlatList bare(*conn, conn->format(kBillDayQuery, {day}).value_or(QString()),
                       shown + QStringList{"结算", "id"}, list->size());
  bench::warm_list_painting();
  const auto figures = bench::time_openings_alternating(openings, {{list,
                                                                    [&] {
                                                                      main->open_page(MainPage::Bills);
                                                                      // Every bill of the day listed.
                                                                      return list_row_count(list) == bills;
                                                                    },
                                                                    [&] { list_set_rows(list, {}); }},
                                                                   bare.side()});
  if (!figures) {
    std::fprintf(stderr, "an opening did not list the day's %d bills\n", bills);
    return 1;
  }
  main->open_page(MainPage::Bills);
  const int page_rows = list_row_count(list);
  const bench::OpeningFigures *page = &(*figures)[0], *floor = &(*figures)[1];

  std::printf("bills %d (%d rows listed), %d openings in one process, sides alternating\n", bills, page_rows,
              openings);
  page->print("bills page, painted:");
  floor->print("bare query + flat model:");
  std::printf("ratio first opening page / floor   %6.2f  (goal 1.5)\n", page->ms.front() / floor->ms.front());
  std::printf("ratio last / first opening (page)  %6.2f  (goal 1.1)\n", page->ms.back() / page->ms.front());
  std::printf("ratio last / first opening (floor) %6.2f\n", floor->ms.back() / floor->ms.front());
  std::printf("ratio median opening page / floor  %6.2f\n", bench::median(page->ms) / bench::median(floor->ms));
  std::printf("ratio rows' heap page / floor      %6.2f  (goal 1.3)\n", page->heap_mib / floor->heap_mib);
  std::printf("resident memory at the peak        %6.1f MiB\n", bench::status_kib("VmHWM:") / 1024.0);
  main->close();
  return 0;
}
