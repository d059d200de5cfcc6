// Opening the bills page on a day of many bills (the page's query, fill_bill_list with its row
// marks, ids and totals, laid into the page's list) against the bare query of the listed columns
// poured into a bare list model, on the same server in one run; then the resident memory.
//   BUFFETPOS_DB_PORT=... build/bench/bench_bills [bills=100000] [rounds=5]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/schema_upgrade.h"
#include "ini_file.h"
#include "kit/list_view.h"
#include "ledger/ledger_lists.h"
#include "ledger/ledger_pages.h"
#include "main_window.h"
#include "program_state.h"
#include "run_folder.h"
#include "test_db.h"
#include "ui_MainWindow.h"

namespace {

constexpr int kRowsPerInsert = 1000;

// VmRSS or VmHWM (the peak) of this process, KiB.
long status_kib(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
  return 0;
}
long rss_kib() { return status_kib("VmRSS:"); }

// Bytes handed out by malloc and not freed yet.
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int bills = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 100000;
  const int rounds = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 5;
  TestDatabase database;
  TempRunFolder run_folder;
  write_ini_value("配置", "ip", "127.0.0.1", run_folder.file("ip.ini"));
  init_statics();
  connect_and_upgrade_db();
  db::Connection* conn = state().db_connection.get();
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
  QTableView* list = main->form()->账单_列表框;
  const QStringList fields = state().bill_field_names;
  const QStringList shown = fields.mid(0, 13);

  // Memory first: the heap each path's rows hold (freed memory is reused, so the resident size
  // alone would credit the second path with the first one's pages).
  const std::size_t heap_start = heap_in_use();
  main->on_main_toolbar_clicked(6);
  app.processEvents();
  const double page_mib = (heap_in_use() - heap_start) / 1048576.0;
  const int page_rows = list_row_count(list);
  list_set_rows(list, {});
  double bare_mib = 0;
  {
    const std::size_t before = heap_in_use();
    TextRowsModel model;
    model.set_headers(shown);
    auto rows = conn->query_texts(kBillDayQuery, {day}, shown);
    if (!rows) return 1;
    model.set_rows(std::move(*rows));
    bare_mib = (heap_in_use() - before) / 1048576.0;
  }

  std::vector<double> page_ms, fill_ms, bare_ms, model_ms;
  std::size_t bare_rows = 0;
  // Like the page's list, the bare model gives up the previous round's rows on each fill.
  TextRowsModel model;
  model.set_headers(shown);
  for (int round = 0; round < rounds; ++round) {
    t.restart();
    main->on_main_toolbar_clicked(6);  // what a click on the page's button does
    page_ms.push_back(ms_since(t));

    t.restart();
    if (!fill_bill_list(conn, kBillDayQuery, {day}, fields, list)) return 1;
    fill_ms.push_back(ms_since(t));

    t.restart();
    auto rows = conn->query_texts(kBillDayQuery, {day}, shown);
    if (!rows) return 1;
    bare_rows = rows->size();
    QElapsedTimer fill;
    fill.start();
    model.set_rows(std::move(*rows));
    model_ms.push_back(ms_since(fill));
    bare_ms.push_back(ms_since(t));
  }
  const double page = median(page_ms), filled = median(fill_ms), bare = median(bare_ms);
  std::printf("bills %d, %d rounds (medians)\n", bills, rounds);
  std::printf("bills page opened       %9.1f ms  (%d rows)\n", page, page_rows);
  std::printf("fill_bill_list alone    %9.1f ms\n", filled);
  std::printf("bare query + model      %9.1f ms  (%zu rows; the model's fill, old rows freed, %.1f ms)\n", bare, bare_rows,
              median(model_ms));
  std::printf("ratio page / bare       %9.2f\n", page / bare);
  std::printf("ratio fill / bare       %9.2f\n", filled / bare);
  std::printf("heap held by the rows    %9.1f MiB by the page's list, %.1f MiB by the bare model\n", page_mib,
              bare_mib);
  std::printf("resident memory         %9.1f MiB now, %.1f MiB at the peak\n", rss_kib() / 1024.0,
              status_kib("VmHWM:") / 1024.0);
  main->close();
  free_statics();
  return 0;
}
