#pragma once
// Header only: the Qt-only program of the start-up benchmark links nothing of ours.
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

inline qint64 monotonic_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Once the first window of the class has been painted (its first frame: the window and its
// children drawn into the backing store and flushed), prints the milliseconds since the
// CLOCK_MONOTONIC value the process was given, its resident KiB and the milliseconds extra()
// measures there, and ends the process at once. The paint is waited for, not forced: a repaint()
// right after the Show event paints nothing while the platform has not exposed the window yet.
class ShownProbe : public QObject {
 public:
  ShownProbe(qint64 spawned, const char* class_name, std::function<double()> extra = {})
      : spawned_(spawned), class_name_(class_name), extra_(std::move(extra)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!reported_ && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() &&
        o->inherits(class_name_)) {
      reported_ = true;
      // The window is painted first; the posted call runs once its children are painted and the
      // frame flushed, back in the event loop.
      QTimer::singleShot(0, [this] {
        const double ms = double(monotonic_ns() - spawned_) / 1e6;
        const double extra = extra_ ? extra_() : 0.0;
        std::printf("%.3f %ld %.3f\n", ms, rss_kib(), extra);
        std::fflush(stdout);
        std::_Exit(0);  // the measurement is taken; nothing after it counts
      });
    }
    return false;
  }

 private:
  static long rss_kib() {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
  }
  qint64 spawned_;
  const char* class_name_;
  std::function<double()> extra_;
  bool reported_ = false;
};
