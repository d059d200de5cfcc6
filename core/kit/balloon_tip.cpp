#include "core/kit/balloon_tip.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int kShownMs = 10000;

class Balloon : public QLabel {
 public:
  Balloon() : QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName("气球提示框");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("QLabel { background-color: #ffffe1; color: black; border: 1px solid #767676; padding: 6px; }");
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QWidget::hide);
  }

  void show_for(QWidget* window, QPoint global_pos, const QString& text) {
    if (window_) window_->removeEventFilter(this);
    window_ = window;
    if (window_) window_->installEventFilter(this);
    // Drawn inside its window, not as a window of its own: a small top-level window shown over a
    // modal dialog was seen never to paint on X servers without a compositor (a black box).
    if (window_ && parentWidget() != window_) setParent(window_, Qt::Widget);
    if (!window_ && parentWidget()) setParent(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    setText(text);
    adjustSize();
    move(parentWidget() ? parentWidget()->mapFromGlobal(global_pos) : global_pos);
    show();
    raise();
    timer_.start(kShownMs);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { hide(); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::Hide || event->type() == QEvent::Close)) hide();
    return false;
  }

 private:
  QTimer timer_;
  QPointer<QWidget> window_;
};

QPointer<Balloon>& balloon() {
  static QPointer<Balloon> b;
  return b;
}

}  // namespace

void show_balloon_tip(QWidget* window, QPoint global_pos, const QString& text) {
  if (!balloon()) balloon() = new Balloon;
  balloon()->show_for(window, global_pos, text);
}

QLabel* visible_balloon_tip() { return balloon() && balloon()->isVisible() ? balloon().data() : nullptr; }
