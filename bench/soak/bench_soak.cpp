// A day at the till in one process: the main window stays open while the cashier opens the
// order window of a table with 30 lines as the floor opens it, takes parties through from an
// opened bill to the checkout (the bill written, its order window opened, the collect), switches
// pages (floor, members, goods, tables, hand-over, bills, journal, prize draw) and the clock
// ticks. Prints the resident memory (before and after the hourly trim), the heap and the time per
// operation at 10%, 50% and 100% of the day: a day that does not grow is flat from 10% on. Fails
// when from 10% to 100% the heap grew by more than kHeapBound a operation (beyond a MiB of
// noise) or the time per operation by more than kTimeBound, or when the day's visits did not
// leave their bills settled and their tables free. A private server is started unless
// BUFFETPOS_DB_PORT names one.
//   build/bench/bench_soak [operations (2000)] [kinds (ovpc)]
// kinds picks the operations taken by turns: o order window, v visit, p page switch, c clock tick.
#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/program_hooks.h"
#include "bench_support.h"
#include "core/kit/modal.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/front_desk_state.h"
#include "ini_file.h"
#include "run_folder.h"
#include "test_db.h"

namespace {

constexpr int kLines = 30;
constexpr int kVisitTables = 50;  // a visit takes the next of these, round the day
constexpr double kHeapBoundKib = 0.5;  // heap growth a operation from 10% to 100% of the day
constexpr double kHeapNoiseMib = 4.0;  // growth below this passes whatever the day's length
constexpr double kTimeBound = 1.3;     // time a operation at 100% against 10%

// What the program's event loop does between two clicks. processEvents() alone, called outside
// exec(), never runs deleteLater(): everything Qt hands to it (e.g. the main window's finished
// layout animations, one per page switch) would pile up here, though never in the program.
void settle() {
  QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString serial_of(int visit) { return QString("2026121300%1").arg(visit, 6, 10, QChar('0')); }

bool open_bill(db::Connection& c, int table_id, const QString& serial) {
  if (!c.run("update 桌台 set 状态='使用中',流水=? where 编号=?", {serial, table_id}) ||
      !c.run("insert into 账单 (流水,桌号,人次,成人,押金,现金消费,结算,时间段) values (?,?,'2','2','100.00','238.00','0',"
             "'28-48-18')",
             {serial, "桌" + QString::number(table_id)}))
    return false;
  for (int line = 0; line < kLines; ++line)
    if (!c.run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('可乐',2,'3.00',?,1)", {serial})) return false;
  return true;
}

// As the floor opens it: the main window keeps one order window between openings. The opening is
// shown, handles its events and is closed.
bool open_order_window(QWidget* main, int table_id) {
  if (!select_floor_table(QString::number(table_id))) return false;
  set_modal_hook([](QDialog&) {
    settle();
    return int(QDialog::Rejected);
  });
  open_table_order_window(main);
  set_modal_hook({});
  settle();
  return true;
}

struct Mark {
  int done = 0;
  double rss_before_trim_mib = 0, rss_mib = 0, heap_mib = 0, us_per_op = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int operations = argc > 1 ? std::max(20, QString(argv[1]).toInt()) : 2000;
  const QString kinds = argc > 2 ? QString(argv[2]) : QStringLiteral("ovpc");
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  if (!conn) return 1;
  // Tables: 1 holds the 30-line bill whose order window is opened; 2 onwards take the visits.
  bool ready = conn->run("insert into 商品 (名称,价格,数量,拼音,商品类型,状态) values ('可乐','3.00',100000,'KL','饮料','0')");
  for (int t = 1; t <= kVisitTables + 1 && ready; ++t)
    ready = conn->run("insert into 桌台 (编号,桌号,区位,状态,时间) values (?,?,'一区','虚席以待','100年1月1日')",
                      {t, "桌" + QString::number(t)});
  ready = ready && open_bill(*conn, 1, "20261213000000");
  if (!ready) {
    std::fprintf(stderr, "set-up failed: %s\n", qPrintable(conn->last_error()));
    return 1;
  }
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  state().current_user_name = "收银员";
  register_program_hooks();
  auto* main = new MainWindow;
  main->show();
  app.processEvents();

  CheckoutPayment pay;
  pay.receivable = "238.00";
  pay.charged = Money::from_text("238");
  pay.remark = "应收：238.00";
  pay.operator_name = "收银员";
  int visit = 0, page = 0;
  // One operation of the day, by turns.
  const auto operation = [&](int n) -> bool {
    switch (kinds[n % kinds.size()].toLatin1()) {
      case 'o':
        return open_order_window(main, 1);
      case 'v': {
        const int table = 2 + visit % kVisitTables;
        const QString serial = serial_of(visit++);
        if (!open_bill(*conn, table, serial) || !open_order_window(main, table)) return false;
        CheckoutBill bill;
        bill.labels.table_name = "桌" + QString::number(table);
        bill.labels.serial = serial;
        bill.labels.total = "238.00";
        bill.labels.deposit = "100.00";
        bill.table_id = QString::number(table);
        pay.now = QDateTime::currentDateTime();
        return collect_checkout(*conn, ConsumptionMode::PayLater, bill, pay).outcome == db::Outcome::Done;
      }
      case 'p':
        main->open_page(kToolbarPages[page++ % kToolbarPages.size()]);
        settle();
        return true;
      case 'c':
        main->on_main_clock_tick();
        settle();
        return true;
      default:
        return false;
    }
  };

  const std::vector<int> marks_at = {operations / 10, operations / 2, operations};
  std::vector<Mark> marks;
  QElapsedTimer t;
  t.start();
  int since = 0;
  for (int n = 0; n < operations; ++n) {
    if (!operation(n)) {
      std::fprintf(stderr, "operation %d failed: %s\n", n, qPrintable(conn->last_error()));
      return 1;
    }
    ++since;
    if (n + 1 == marks_at[marks.size()]) {
      const double us_per_op = t.nsecsElapsed() / 1e3 / since;
      const double before_trim = bench::rss_mib();
      malloc_trim(0);  // what the program itself does hourly
      marks.push_back({n + 1, before_trim, bench::rss_mib(), bench::heap_mib(), us_per_op});
      t.restart();
      since = 0;
    }
  }
  std::printf("a day of %d operations (%s by turns: o order window of a %d-line table, v visit through the "
              "checkout, p page switch, c clock tick)\n",
              operations, qPrintable(kinds), kLines);
  std::printf("%6s %10s %19s %18s %10s %16s\n", "at", "done", "resident MiB before", "after the trim", "heap MiB",
              "us per operation");
  const char* names[] = {"10%", "50%", "100%"};
  for (size_t i = 0; i < marks.size(); ++i)
    std::printf("%6s %10d %19.1f %18.1f %10.1f %16.0f\n", names[i], marks[i].done, marks[i].rss_before_trim_mib,
                marks[i].rss_mib, marks[i].heap_mib, marks[i].us_per_op);
  const Mark& first = marks.front();
  const Mark& last = marks.back();
  std::printf("from 10%% to 100%%: resident %+.1f MiB, heap %+.2f MiB (%+.2f KiB per operation), time per operation x%.2f\n",
              last.rss_mib - first.rss_mib, last.heap_mib - first.heap_mib,
              (last.heap_mib - first.heap_mib) * 1024.0 / (last.done - first.done), last.us_per_op / first.us_per_op);
  int status = 0;
  const double heap_growth = last.heap_mib - first.heap_mib;
  if (heap_growth > std::max(kHeapNoiseMib, kHeapBoundKib * (last.done - first.done) / 1024.0)) {
    std::fprintf(stderr, "the heap grew by %.2f MiB from 10%% to 100%% of the day: over %.1f KiB a operation\n",
                 heap_growth, kHeapBoundKib);
    status = 1;
  }
  if (last.us_per_op > kTimeBound * first.us_per_op) {
    std::fprintf(stderr, "an operation took %.2f times as long at 100%% of the day as at 10%%: over %.1f\n",
                 last.us_per_op / first.us_per_op, kTimeBound);
    status = 1;
  }
  // The day's visits are on the books: each bill settled, every table it took free again.
  const auto count = [&](const QString& sql) {
    const auto r = conn->query(sql);
    return r ? r->first("n") : QString("?");
  };
  const QString settled = count("select count(*) as n from 账单 where 结算='1'");
  const QString open_tables = count("select count(*) as n from 桌台 where 编号>1 and 状态<>'虚席以待'");
  if (settled.toInt() != visit || open_tables != "0") {
    std::fprintf(stderr, "%d visits left %s bills settled and %s tables not free\n", visit, qPrintable(settled),
                 qPrintable(open_tables));
    status = 1;
  }
  main->close();
  return status;
}
