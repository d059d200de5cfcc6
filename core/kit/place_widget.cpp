/*
 * Swaps a widget into a placeholder's slot by searching the parent's layout tree recursively for
 * the layout that holds the placeholder.
 */
#include "core/kit/place_widget.h"

#include <QLayout>
#include <QWidget>

namespace {
QLayout* layout_holding(QLayout* layout, QWidget* w) {
  if (!layout) return nullptr;
  if (layout->indexOf(w) >= 0) return layout;
  for (int i = 0; i < layout->count(); ++i)
    if (QLayout* found = layout_holding(layout->itemAt(i)->layout(), w)) return found;
  return nullptr;
}
}  // namespace

bool place_widget(QWidget* widget, QWidget* placeholder) {
  QWidget* parent = placeholder ? placeholder->parentWidget() : nullptr;
  QLayout* layout = parent ? layout_holding(parent->layout(), placeholder) : nullptr;
  if (!layout) return false;
  if (QWidget* previous = widget->parentWidget())
    if (QLayout* old = layout_holding(previous->layout(), widget)) old->removeWidget(widget);
  widget->setParent(parent);
  // replaceWidget hands back the placeholder's old layout item, which the caller owns, so it is
  // deleted here.
  delete layout->replaceWidget(placeholder, widget);
  widget->show();
  delete placeholder;
  return true;
}
