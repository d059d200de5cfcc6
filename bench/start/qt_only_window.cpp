// The floor of the start-up benchmark: a program that links only Qt Widgets and shows a PNG and
// a Chinese label in the login window's font. Prints, once the window is shown and its events
// are handled, the milliseconds since the CLOCK_MONOTONIC value it was given and its resident KiB.
//   bench_start_qt_only <spawn time, ns> <picture>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

class ShownProbe : public QObject {
 public:
  explicit ShownProbe(qint64 spawned) : spawned_(spawned) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!reported_ && e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
      reported_ = true;
      QTimer::singleShot(0, [this] {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const qint64 now = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
        long kib = 0;
        QFile f("/proc/self/status");
        if (f.open(QIODevice::ReadOnly))
          for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) kib = line.mid(6).trimmed().split(' ').first().toLong();
        std::printf("%.3f %ld 0\n", double(now - spawned_) / 1e6, kib);
        std::fflush(stdout);
        std::_Exit(0);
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
  if (argc < 3) return 2;
  const qint64 spawned = QByteArray(argv[1]).toLongLong();
  QApplication app(argc, argv);
  ShownProbe probe(spawned);
  app.installEventFilter(&probe);
  QWidget w;
  w.setFont(QFont("WenQuanYi Micro Hei", 9));
  auto* layout = new QVBoxLayout(&w);
  auto* picture = new QLabel;
  picture->setPixmap(QPixmap(QString::fromLocal8Bit(argv[2])));
  layout->addWidget(picture);
  layout->addWidget(new QLabel("用户登录 收银系统"));
  w.show();
  return app.exec();
}
