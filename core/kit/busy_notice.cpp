/*
 * Shows a frameless notice label over the front window (the active modal widget first, then the
 * active window), or centred on the primary screen when there is none, and sets the wait cursor.
 * The destructor undoes both. latest() remembers the last notice made, for visible_busy_notice.
 */
#include "core/kit/busy_notice.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>

#include "core/kit/floating_label.h"

namespace {

QPointer<QLabel>& latest() {
  static QPointer<QLabel> label;
  return label;
}

}  // namespace

BusyNotice::BusyNotice(const QString& text, const QString& object_name)
    : label_(new QLabel(text, nullptr, Qt::ToolTip | Qt::FramelessWindowHint)) {
  label_->setObjectName(object_name);
  label_->setAttribute(Qt::WA_ShowWithoutActivating);
  label_->setStyleSheet(
      "QLabel { background-color: #fff8dc; color: black; border: 1px solid #808080; padding: 8px 16px; }");
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = QApplication::activeWindow();
  float_label_in(label_, front);
  label_->adjustSize();
  if (front) {
    const QRect over = front->rect();
    // Centred horizontally and 24 pixels above the window's bottom edge, in window coordinates
    // because the label is now the window's child.
    label_->move(over.center().x() - label_->width() / 2, over.bottom() - label_->height() - 24);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    label_->move(screen->availableGeometry().center() - label_->rect().center());
  }
  label_->show();
  label_->raise();
  latest() = label_;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyNotice::~BusyNotice() {
  // Once the application object is gone, nothing is restored or deleted.
  if (!qApp) return;
  QApplication::restoreOverrideCursor();
  // Its window may have gone first and taken the label with it.
  delete label_.data();
}

QLabel* visible_busy_notice() { return latest() && latest()->isVisible() ? latest().data() : nullptr; }
