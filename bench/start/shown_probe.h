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

// Once the first window of the class is shown, the events its showing caused are handled and it
// is painted, prints the milliseconds since the CLOCK_MONOTONIC value the process was given, its resident
// KiB and the milliseconds extra() measures there, and ends the process at once.
class ShownProbe : public QObject {
 public:
  ShownProbe(qint64 spawned, const char* class_name, std::function<double()> extra = {})
      : spawned_(spawned), class_name_(class_name), extra_(std::move(extra)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!reported_ && e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow() &&
        o->inherits(class_name_)) {
      reported_ = true;
      auto* window = static_cast<QWidget*>(o);
      QTimer::singleShot(0, [this, window] {
        window->repaint();  // painted at least once on both sides, whatever the platform did so far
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
