#include "core/kit/printing_notice.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "core/kit/floating_label.h"
#include "receipt_printer.h"

namespace {

QPointer<QLabel>& notice() {
  static QPointer<QLabel> label;
  return label;
}

void show_notice() {
  if (!notice()) {
    notice() = new QLabel(QStringLiteral("正在打印……"), nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    notice()->setObjectName("正在打印提示");
    notice()->setAttribute(Qt::WA_ShowWithoutActivating);
    notice()->setStyleSheet(
        "QLabel { background-color: #fff8dc; color: black; border: 1px solid #808080; padding: 8px 16px; }");
  }
  QLabel* label = notice();
  QWidget* front = QApplication::activeModalWidget();
  if (!front) front = QApplication::activeWindow();
  float_label_in(label, front);
  label->adjustSize();
  QRect over = front ? front->rect() : QRect();
  if (over.isEmpty() && QGuiApplication::primaryScreen()) over = QGuiApplication::primaryScreen()->availableGeometry();
  label->move(over.center().x() - label->width() / 2, over.bottom() - label->height() - 24);
  label->show();
  label->raise();
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

void hide_notice() {
  if (notice()) notice()->hide();
  QApplication::restoreOverrideCursor();
}

}  // namespace

void install_printing_notice() {
  set_printing_notice([](bool printing) { printing ? show_notice() : hide_notice(); });
}

QLabel* visible_printing_notice() { return notice() && notice()->isVisible() ? notice().data() : nullptr; }
