/*
 * Keeps one balloon label, created on first use and reached through a static guarded pointer, and
 * reuses it for every call. show_for resets the balloon, attaches it to the window and watches
 * that window's events, then either shows it at once or marks it waiting for the window's Show
 * event. A single-shot timer hides it after the requested time. drop_waiting_balloon_tip and
 * seat_balloon_tip act on that same balloon, and seating happens only when the balloon is neither
 * visible nor waiting.
 */
#include "core/kit/balloon_tip.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "core/kit/floating_label.h"

namespace {

class Balloon : public QLabel {
 public:
  Balloon() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName("气球提示框1");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QLabel { background-color: #ffffe1; color: black; border: 1px solid #767676; padding: 6px; }");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  }

  void show_for(QWidget* window, QPoint global_pos, const QString& text, int shown_ms) {
    hide();
    timer_.stop();
    belong_to(window);
    setText(text);
    adjustSize();
    // Once the balloon is a child of the window, the point must be in the window's coordinates;
    // with no parent it stays global.
    move(parentWidget() ? parentWidget()->mapFromGlobal(global_pos) : global_pos);
    shown_ms_ = shown_ms;
    // A hidden window defers the showing, while a null window shows it at once.
    waiting_ = window_ && !window_->isVisible();
    if (!waiting_) show_now();
  }

  void belong_to(QWidget* window) {
    if (window_ != window) {
      if (window_) window_->removeEventFilter(this);
      window_ = window;
      if (window_) window_->installEventFilter(this);
    }
    float_label_in(this, window_);
  }

  QWidget* owner() const { return window_; }
  bool waiting() const { return waiting_; }
  void stop_waiting() { waiting_ = false; }

 protected:
  void mousePressEvent(QMouseEvent*) override { hide(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_) return false;
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) hide();
    // After the show event the window is placed and its controls shown: a balloon shown then
    // stays above them.
    if (event->type() == QEvent::Show && waiting_) QTimer::singleShot(0, this, [this] {
        if (!waiting_) return;
        waiting_ = false;
        if (window_ && window_->isVisible()) show_now();
      });
    return false;
  }

 private:
  void show_now() {
    show();
    raise();
    timer_.start(shown_ms_);
  }

  QTimer timer_;
  QPointer<QWidget> window_;
  int shown_ms_ = kBalloonTipMs;
  bool waiting_ = false;
};

// The QPointer goes null if the balloon is deleted along with a window it was parented into, so
// the_balloon then builds a new one.
QPointer<Balloon>& balloon() {
  static QPointer<Balloon> b;
  return b;
}

Balloon& the_balloon() {
  if (!balloon()) balloon() = new Balloon;
  return *balloon();
}

}  // namespace

void show_balloon_tip(QWidget* window, QPoint global_pos, const QString& text, int shown_ms) {
  the_balloon().show_for(window, global_pos, text, shown_ms);
}

void drop_waiting_balloon_tip(QWidget* window) {
  if (balloon() && balloon()->owner() == window) balloon()->stop_waiting();
}

void seat_balloon_tip(QWidget* window) {
  Balloon& b = the_balloon();
  // A balloon that is shown or waiting stays with its own window.
  if (b.isVisible() || b.waiting()) return;
  b.hide();
  b.belong_to(window);
}

QLabel* visible_balloon_tip() { return balloon() && balloon()->isVisible() ? balloon().data() : nullptr; }
