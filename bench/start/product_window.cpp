// The product's side of the start-up benchmark: the program's own start (as buffetpos links and
// runs it) with a probe that prints, once the login window is shown and its events are handled,
// the milliseconds since the CLOCK_MONOTONIC value it was given, its resident KiB, and the login
// window's wait for the database timed once more in this process.
//   bench_start_product <spawn time, ns>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "local_db_service.h"
#include "program_hooks.h"
#include "program_state.h"

namespace {

qint64 now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

long rss_kib() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// Reports once the login window has been shown and the events it caused are handled.
class ShownProbe : public QObject {
 public:
  explicit ShownProbe(qint64 spawned) : spawned_(spawned) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!reported_ && e->type() == QEvent::Show && o->isWidgetType() && o->inherits("LoginWindow")) {
      reported_ = true;
      QTimer::singleShot(0, [this] {
        const double ms = double(now_ns() - spawned_) / 1e6;
        // The login window's wait, timed once more in this process with its connection open.
        QElapsedTimer wait;
        wait.start();
        wait_for_database_or_install();
        std::printf("%.3f %ld %.3f\n", ms, rss_kib(), wait.nsecsElapsed() / 1e6);
        std::fflush(stdout);
        std::_Exit(0);  // the measurement is taken; nothing after it counts
      });
    }
    return false;
  }

 private:
  qint64 spawned_;
  bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const qint64 spawned = QByteArray(argv[1]).toLongLong();
  register_program_hooks();
  QApplication app(argc, argv);
  ShownProbe probe(spawned);
  app.installEventFilter(&probe);
  start_program(BUFFETPOS_RUN_DIR);
  return app.exec();
}
