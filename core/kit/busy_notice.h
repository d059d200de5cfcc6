#pragma once
#include <QLabel>
#include <QPointer>
#include <QString>

// While the user waits for work that runs off the window thread: one line of text in a small box,
// at the foot of the window in front (or in the middle of the screen when no window is shown
// yet), and the wait cursor. Both go when the object does.
class BusyNotice {
 public:
  BusyNotice(const QString& text, const QString& object_name);
  ~BusyNotice();
  BusyNotice(const BusyNotice&) = delete;
  BusyNotice& operator=(const BusyNotice&) = delete;

  QLabel* label() const { return label_; }

 private:
  QPointer<QLabel> label_;
};

// The notice on screen now (the latest one shown), or null.
QLabel* visible_busy_notice();
