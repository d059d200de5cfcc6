// K terminals racing over the shared tables of a private MariaDB server of its own (its own
// data folder and a free port), optionally killing and stalling the server mid-run; prints the
// figures of each terminal and the invariants, and fails when one did not hold.
//
//   bench_terminals [terminals (4)] [operations (2000)] [kills (0)] [stalls (0)] [tables (12)] [seed (1)]
//                   [latency ms each way (0)] [lost COMMITs or answers (0)]
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

#include "load_terminals.h"
#include "private_server.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const auto arg = [&](int i, int fallback) { return argc > i ? QString(argv[i]).toInt() : fallback; };
  load::LoadOptions options;
  options.terminals = arg(1, 4);
  options.operations = arg(2, 2000);
  options.kills = arg(3, 0);
  options.stalls = arg(4, 0);
  options.seed = static_cast<unsigned>(arg(6, 1));
  options.latency_ms = arg(7, 0);
  options.lost_commits = arg(8, 0);
  load::ShopShape shape;
  shape.tables = arg(5, 12);
  // Enough stock that the goods last the run: running out is tested, not the only thing seen.
  shape.goods_stock = std::max(200, options.operations / 2);
  try {
    PrivateServer server;
    load::Shop shop;
    QString error;
    if (!load::create_shop_database(server, "buffetpos_load", shape, &shop, &error)) {
      std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
      return 1;
    }
    std::printf("%d terminals, %d operations, %d tables, %d kills, %d stalls, %d lost COMMITs, %d ms latency each way, "
                "port %u\n",
                options.terminals, options.operations, shape.tables, options.kills, options.stalls, options.lost_commits,
                options.latency_ms, server.port());
    const load::LoadReport report = load::run_load(server, "buffetpos_load", shop, options);
    std::printf("%s", report.text().toUtf8().constData());
    return report.all_held() ? 0 : 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
