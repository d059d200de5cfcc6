#pragma once
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

#include "core/kit/busy_notice.h"

// Looks at the busy notice every 20 ms while the window thread serves its events: how often it
// was seen, what it said and whether the wait cursor was on. Seen at all, the window thread was
// kept painting during the work.
class BusyNoticeWatch {
 public:
  BusyNoticeWatch() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const QLabel* shown = visible_busy_notice();
      if (!shown) return;
      ++ticks;
      text = shown->text();
      const QCursor* cursor = QGuiApplication::overrideCursor();
      wait_cursor = cursor && cursor->shape() == Qt::WaitCursor;
    });
    timer_.start(20);
  }
  void stop() { timer_.stop(); }

  int ticks = 0;
  QString text;
  bool wait_cursor = false;

 private:
  QTimer timer_;
};
