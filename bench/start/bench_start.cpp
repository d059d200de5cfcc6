// Start-up benchmark: from process start to the login window's first painted frame, and resident memory there,
// against a separate program that links only Qt Widgets and shows a PNG and a Chinese label
// (bench_start_qt_only), and beside it against the login window's bare form shown as the window
// shows it, Qt Widgets alone (bench_start_bare_form). Each run is a fresh process; the kinds alternate. The login window's one
// wait for the database is measured in the product's process (bench_start_product), not assumed.
// A private server is started unless BUFFETPOS_DB_PORT names one.
//   bench_start [runs (15)]
#include <QCoreApplication>
#include <QFile>
#include <QProcess>


#include <cstdio>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "core/database/db.h"
#include "shown_probe.h"
#include "test_db.h"

namespace {

struct Sample {
  double ms = 0;
  long kib = 0;
  double wait_ms = 0;
};

// Each child prints "milliseconds since spawn, resident KiB, milliseconds waited"; nullopt (and
// why on stderr) for a child that gave none, which would otherwise count as an instant start.
std::optional<Sample> run_child(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, QStringList{QString::number(monotonic_ns())} + args);
  p.waitForFinished(60000);
  const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 3) {
    std::fprintf(stderr, "%s gave no figure: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return std::nullopt;
  }
  return Sample{parts[0].toDouble(), parts[1].toLong(), parts[2].toDouble()};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::fall_back_to_offscreen();
  bench::ServerForRun server;
  // A database of the bench's own, loaded from the shipped schema.
  auto c = db::Connection::open(test_server_params());
  if (!c) return 1;
  c->run("drop database if exists bench_start");
  if (const QString failed = create_shipped_database(test_server_params(), "bench_start"); !failed.isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(failed));
    return 1;
  }
  qputenv("BUFFETPOS_DB_NAME", "bench_start");

  const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 15;
  const QString product = QCoreApplication::applicationDirPath() + "/bench_start_product";
  const QString qt_only = QCoreApplication::applicationDirPath() + "/bench_start_qt_only";
  const QString bare_form = QCoreApplication::applicationDirPath() + "/bench_start_bare_form";
  const QStringList picture = {BUFFETPOS_RUN_DIR "/skin/logo_skin/bj6.png"};
  // The skin the run folder's skin.ini chooses, and the login window's banner.
  const QStringList form_pictures = {BUFFETPOS_RUN_DIR "/skin/change_skin/1.png", picture.front()};
  // Warms the file cache for every kind.
  if (!run_child(product, {}) || !run_child(qt_only, picture) || !run_child(bare_form, form_pictures)) return 1;
  std::vector<double> program_ms, without_wait_ms, wait_ms, qt_ms, form_ms;
  std::vector<long> program_kib, qt_kib;
  for (int i = 0; i < runs; ++i) {
    const std::optional<Sample> product_run = run_child(product, {}), qt_run = run_child(qt_only, picture),
                                form_run = run_child(bare_form, form_pictures);
    if (!product_run || !qt_run || !form_run) return 1;
    const Sample &p = *product_run, &q = *qt_run;
    program_ms.push_back(p.ms), program_kib.push_back(p.kib), wait_ms.push_back(p.wait_ms);
    without_wait_ms.push_back(p.ms - p.wait_ms);
    qt_ms.push_back(q.ms), qt_kib.push_back(q.kib);
    form_ms.push_back(form_run->ms);
  }
  const double pk = bench::median(program_kib) / 1024.0, qk = bench::median(qt_kib) / 1024.0;
  std::printf("start to the first painted frame, %d runs of each kind, alternating\n", runs);
  bench::print_side("login window painted:", program_ms);
  bench::print_side("  its wait for the database (measured):", wait_ms);
  bench::print_side("  without the wait:", without_wait_ms);
  bench::print_side("Qt-only window painted:", qt_ms);
  bench::print_ratio("ratio without the wait / Qt-only:", without_wait_ms, qt_ms, 1.3);
  bench::print_ratio("ratio with the wait / Qt-only:", program_ms, qt_ms);
  // Like for like: the same form, pictures and glyphs, without the program's own work.
  bench::print_side("bare login form painted:", form_ms);
  bench::print_ratio("ratio without the wait / bare form:", without_wait_ms, form_ms);
  std::printf("  resident memory %.1f MiB against %.1f MiB, ratio %.2f\n", pk, qk, pk / qk);
  c->run("drop database if exists bench_start");
  return 0;
}
