/*
 * Reparents only on change: into the window as a plain child, or out as a frameless tooltip.
 */
#include "core/kit/floating_label.h"

#include <QWidget>

void float_label_in(QWidget* label, QWidget* window) {
  if (window && label->parentWidget() != window) label->setParent(window, Qt::Widget);
  if (!window && label->parentWidget()) label->setParent(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
}
