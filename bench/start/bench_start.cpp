// Start-up benchmark: from process start to the login window shown, and resident memory there,
// against a blank Qt window with a picture and a Chinese label started the same way. Each run
// is a fresh process; the two kinds alternate. Needs a MariaDB server: BUFFETPOS_DB_PORT, or
// one is started for the run with scripts/testdb.sh.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/db.h"
#include "database/schema_upgrade.h"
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

// Reports once the watched window has been shown and the events it caused are handled.
class ShownProbe : public QObject {
 public:
  ShownProbe(const char* class_name, qint64 spawned) : class_name_(class_name), spawned_(spawned) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!reported_ && e->type() == QEvent::Show && o->isWidgetType() && o->inherits(class_name_)) {
      reported_ = true;
      QTimer::singleShot(0, [this] {
        std::printf("%.3f %ld\n", double(now_ns() - spawned_) / 1e6, rss_kib());
        std::fflush(stdout);
        std::_Exit(0);  // the measurement is taken; nothing after it counts
      });
    }
    return false;
  }

 private:
  const char* class_name_;
  qint64 spawned_;
  bool reported_ = false;
};

int child(const QString& mode, qint64 spawned, int argc, char** argv) {
  QApplication app(argc, argv);
  ShownProbe probe(mode == "program" ? "LoginWindow" : "QWidget", spawned);
  app.installEventFilter(&probe);
  if (mode == "program") {
    start_program(BUFFETPOS_RUN_DIR);
  } else {
    auto* w = new QWidget;
    auto* layout = new QVBoxLayout(w);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(BUFFETPOS_RUN_DIR "/skin/logo_skin/bj6.png"));
    layout->addWidget(picture);
    layout->addWidget(new QLabel("用户登录 收银系统"));
    w->show();
  }
  return app.exec();
}

struct Sample {
  double ms;
  long kib;
};

Sample run_child(const QString& self, const QString& mode) {
  QProcess p;
  p.start(self, {"--child", mode, QString::number(now_ns())});
  p.waitForFinished(60000);
  const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 2) {
    std::fprintf(stderr, "%s run gave no figure: %s\n", qPrintable(mode), p.readAllStandardError().constData());
    return {0, 0};
  }
  return {parts[0].toDouble(), parts[1].toLong()};
}

template <typename T>
T median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && QByteArray(argv[1]) == "--child") return child(argv[2], QByteArray(argv[3]).toLongLong(), argc, argv);

  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir dbdir;
  bool own_server = false;
  if (qEnvironmentVariableIsEmpty("BUFFETPOS_DB_PORT")) {
    QProcess start;
    start.start("bash", {BUFFETPOS_SOURCE_DIR "/scripts/testdb.sh", "start", dbdir.path()});
    start.waitForFinished(120000);
    const QList<QByteArray> parts = start.readAllStandardOutput().trimmed().split(' ');
    if (start.exitCode() != 0 || parts.isEmpty()) {
      std::fprintf(stderr, "no database server: %s\n", start.readAllStandardError().constData());
      return 1;
    }
    qputenv("BUFFETPOS_DB_PORT", parts[0]);
    own_server = true;
  }
  // A database of the bench's own, loaded from the shipped schema.
  db::ConnectParams admin = database_params("127.0.0.1");
  admin.database.clear();
  auto c = db::Connection::open(admin);
  QFile schema(BUFFETPOS_SOURCE_DIR "/assets/mysql/db_zlv5.sql");
  if (!c || !schema.open(QIODevice::ReadOnly)) return 1;
  c->run("drop database if exists bench_start");
  c->run("create database bench_start default character set gbk");
  c->run("use bench_start");
  if (!c->run_script(QString::fromUtf8(schema.readAll()))) return 1;
  qputenv("BUFFETPOS_DB_NAME", "bench_start");

  const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
  const QString self = QCoreApplication::applicationFilePath();
  run_child(self, "program");  // warm the file cache for both kinds
  run_child(self, "blank");
  std::vector<double> program_ms, blank_ms;
  std::vector<long> program_kib, blank_kib;
  for (int i = 0; i < runs; ++i) {
    const Sample p = run_child(self, "program"), b = run_child(self, "blank");
    program_ms.push_back(p.ms), program_kib.push_back(p.kib);
    blank_ms.push_back(b.ms), blank_kib.push_back(b.kib);
  }
  const double pm = median(program_ms), bm = median(blank_ms);
  const double pk = median(program_kib) / 1024.0, bk = median(blank_kib) / 1024.0;
  constexpr double kDatabaseWait = 50;  // the login window's one wait for the connection
  std::printf("runs: %d each (median)\n", runs);
  std::printf("login window shown: %8.1f ms  %6.1f MiB\n", pm, pk);
  std::printf("blank Qt window:    %8.1f ms  %6.1f MiB\n", bm, bk);
  std::printf("ratio time %.2f  (without the %g ms wait %.2f)  memory %.2f\n", pm / bm, kDatabaseWait,
              (pm - kDatabaseWait) / bm, pk / bk);
  c->run("drop database if exists bench_start");
  c.reset();
  if (own_server) QProcess::execute("bash", {BUFFETPOS_SOURCE_DIR "/scripts/testdb.sh", "stop", dbdir.path()});
  return 0;
}
