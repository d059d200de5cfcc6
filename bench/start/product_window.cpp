// The product's side of the start-up benchmark: the program's own start (as buffetpos links and
// runs it, its environment and its application set-up too) with a probe that prints, once the
// login window's first frame is painted, the milliseconds since the CLOCK_MONOTONIC value it was
// given, its resident KiB, and the login window's wait for the database timed once more in this
// process (its connection open).
//   bench_start_product <spawn time, ns>
#include <QApplication>
#include <QElapsedTimer>

#include "app/program_hooks.h"
#include "core/shell/local_db_service.h"
#include "core/shell/program_entry.h"
#include "program_start.h"
#include "shown_probe.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const qint64 spawned = QByteArray(argv[1]).toLongLong();
  register_program_hooks();
  prepare_program_environment();
  QApplication app(argc, argv);
  set_up_application(app);
  ShownProbe probe(spawned, "LoginWindow", [] {
    QElapsedTimer wait;
    wait.start();
    wait_for_database_or_install();
    return wait.nsecsElapsed() / 1e6;
  });
  app.installEventFilter(&probe);
  start_program(BUFFETPOS_RUN_DIR);
  return app.exec();
}
