// Opening the bills page on a day of many bills, ten times in one process: the page's button as
// the cashier clicks it, the list painted; against its floor, the bare query of the listed
// columns into a flat minimal model (one text per cell) in a bare view, painted. Times of the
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

#include "bench_support.h"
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

// The floor: the fewest parts a list of texts needs, one QString per cell in one vector.
class FlatModel : public QAbstractTableModel {
 public:
  explicit FlatModel(int columns) : columns_(columns) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size() / static_cast<size_t>(columns_));
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return cells_[static_cast<size_t>(i.row()) * static_cast<size_t>(columns_) + static_cast<size_t>(i.column())];
  }
  void fill(std::vector<QStringList> rows) {
    beginResetModel();
    cells_.clear();
    cells_.shrink_to_fit();
    cells_.reserve(rows.size() * static_cast<size_t>(columns_));
    for (QStringList& row : rows)
      for (int c = 0; c < columns_; ++c) cells_.push_back(c < row.size() ? std::move(row[c]) : QString());
    endResetModel();
  }

 private:
  int columns_;
  std::vector<QString> cells_;
};

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Side {
  std::vector<double> ms;
  double heap_mib = 0;  // held by the rows after the last opening
  double rss_first = 0, rss_last = 0;
  void print(const char* name) const {
    std::printf("%-28s first %8.1f ms  median %8.1f ms  last %8.1f ms  rows' heap %7.1f MiB  resident %.1f -> %.1f MiB\n",
                name, ms.front(), bench::median(ms), ms.back(), heap_mib, rss_first, rss_last);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int bills = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 100000;
  const int openings = argc > 2 ? std::max(1, QString(argv[2]).toInt()) : 10;
  bench::ServerForRun server;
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
  app.processEvents();
  QTableView* list = main->form()->账单_列表框;
  const QStringList shown = state().bill_field_names.mid(0, 13);

  // The page, as the cashier opens it again and again.
  Side page;
  malloc_trim(0);
  const double heap_before_page = bench::heap_mib();
  for (int i = 0; i < openings; ++i) {
    t.restart();
    main->on_main_toolbar_clicked(6);
    list->repaint();
    app.processEvents();
    page.ms.push_back(ms_since(t));
    (i == 0 ? page.rss_first : page.rss_last) = bench::rss_mib();
  }
  page.heap_mib = bench::heap_mib() - heap_before_page;
  const int page_rows = list_row_count(list);
  list_set_rows(list, {});
  app.processEvents();
  malloc_trim(0);

  // The floor in a view of the same size.
  Side floor;
  {
    QTableView bare;
    bare.resize(list->size());
    FlatModel model(static_cast<int>(shown.size()));
    bare.setModel(&model);
    bare.show();
    app.processEvents();
    const double heap_before = bench::heap_mib();
    for (int i = 0; i < openings; ++i) {
      t.restart();
      auto rows = conn->query_texts(kBillDayQuery, {day}, shown);
      if (!rows) return 1;
      model.fill(std::move(*rows));
      bare.repaint();
      app.processEvents();
      floor.ms.push_back(ms_since(t));
      (i == 0 ? floor.rss_first : floor.rss_last) = bench::rss_mib();
    }
    floor.heap_mib = bench::heap_mib() - heap_before;
  }

  std::printf("bills %d (%d rows listed), %d openings in one process\n", bills, page_rows, openings);
  page.print("bills page, painted:");
  floor.print("bare query + flat model:");
  std::printf("ratio first opening page / floor   %6.2f  (goal 1.5)\n", page.ms.front() / floor.ms.front());
  std::printf("ratio last / first opening (page)  %6.2f  (goal 1.2)\n", page.ms.back() / page.ms.front());
  std::printf("ratio median opening page / floor  %6.2f\n", bench::median(page.ms) / bench::median(floor.ms));
  std::printf("ratio rows' heap page / floor      %6.2f  (goal 1.3)\n", page.heap_mib / floor.heap_mib);
  std::printf("resident memory at the peak        %6.1f MiB\n", bench::status_kib("VmHWM:") / 1024.0);
  main->close();
  free_statics();
  return 0;
}
