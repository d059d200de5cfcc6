// K terminals racing over the shared tables of a private MariaDB server of its own (its own
// data folder and a free port), optionally killing and stalling the server mid-run; prints the
// figures of each terminal, the median operation time by quarter of the run, the lock waits and
// conflicts by statement, and the invariants, and fails when one did not hold.
//
//   bench_terminals [terminals (4)] [operations (2000)] [kills (0)] [stalls (0)] [tables (12)] [seed (1)]
//                   [latency ms each way (0)] [lost COMMITs or answers (0)] [stock setting switches (0)]
//                   [COMMITs held past the read time-out by a port-changing hop (0)]
//                   [paths of a terminal dropped mid-order, packets swallowed both ways (0)]
//   bench_terminals scan [operations per run (4000)] [tables (12)]
//     K = 1, 2, 4, 8 without faults: all terminals' operations per second beside the floor, K
//     connections each running bare transactions of four statements.
// Either exits with 2 when an invariant did not hold in any run, and with 3 when a fault asked for
// was not made (the run then tested less than it was asked to).
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "load_floor.h"
#include "load_terminals.h"
#include "private_server.h"

namespace {

int scan(int operations, int tables) {
  PrivateServer server;
  std::printf("K  terminals ops/s  floor ops/s  ratio  (%d operations a run, %d tables)\n", operations, tables);
  std::printf("floor: other work than the terminals', a bound only: K connections, each a row of its own, bare\n"
              "transactions of 4 statements, no lock waits and no lock watcher polling\n");
  std::vector<QString> details;
  bool all_held = true;
  for (const int k : {1, 2, 4, 8}) {
    load::ShopShape shape;
    shape.tables = tables;
    shape.goods_stock = std::max(200, operations / 2);
    load::Shop shop;
    QString error;
    const QString database = QString("buffetpos_scan_%1").arg(k);
    if (!load::create_shop_database(server, database, shape, &shop, &error)) {
      std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
      return 1;
    }
    load::LoadOptions options;
    options.terminals = k;
    options.operations = operations;
    options.watch_locks = true;
    const load::LoadReport report = load::run_load(server, database, shop, options);
    const double floor = load::floor_operations_per_second(server.params(database), k, operations * 4);
    std::printf("%d  %15.1f  %11.1f  %5.2f%s\n", k, report.operations_per_second(), floor,
                floor > 0 ? report.operations_per_second() / floor : 0, report.all_held() ? "" : "  INVARIANTS BROKEN");
    std::fflush(stdout);
    details.push_back(QString("K=%1\n").arg(k) + report.text());
    all_held = all_held && report.all_held();
  }
  for (const QString& d : details) std::printf("\n%s", d.toUtf8().constData());
  if (!all_held) std::printf("\nINVARIANTS BROKEN in at least one run\n");
  return all_held ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool scanning = argc > 1 && QString(argv[1]) == "scan";
  const auto arg = [&](int i, int fallback) { return argc > i ? QString(argv[i]).toInt() : fallback; };
  try {
    if (scanning) return scan(arg(2, 4000), arg(3, 12));
    load::LoadOptions options;
    options.terminals = arg(1, 4);
    options.operations = arg(2, 2000);
    options.kills = arg(3, 0);
    options.stalls = arg(4, 0);
    options.seed = static_cast<unsigned>(arg(6, 1));
    options.latency_ms = arg(7, 0);
    options.lost_commits = arg(8, 0);
    options.stock_switches = arg(9, 0);
    options.held_commits = arg(10, 0);
    options.dropped_paths = arg(11, 0);
    options.watch_locks = true;
    load::ShopShape shape;
    shape.tables = arg(5, 12);
    // Enough stock that the goods last the run: running out is tested, not the only thing seen.
    shape.goods_stock = std::max(200, options.operations / 2);
    PrivateServer server;
    load::Shop shop;
    QString error;
    if (!load::create_shop_database(server, "buffetpos_load", shape, &shop, &error)) {
      std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
      return 1;
    }
    std::printf("%d terminals, %d operations, %d tables, %d kills, %d stalls, %d lost COMMITs, %d held COMMITs, "
                "%d ms latency each way, %d stock setting switches, %d paths dropped, port %u\n",
                options.terminals, options.operations, shape.tables, options.kills, options.stalls, options.lost_commits,
                options.held_commits, options.latency_ms, options.stock_switches, options.dropped_paths, server.port());
    const load::LoadReport report = load::run_load(server, "buffetpos_load", shop, options);
    std::printf("%s", report.text().toUtf8().constData());
    return !report.all_held() ? 2 : !report.every_fault_made() ? 3 : 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
