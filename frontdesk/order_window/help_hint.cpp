#include "frontdesk/order_window/help_hint.h"

#include <QToolTip>
#include <QWidget>

#include "core/state/program_state.h"

bool show_help_hint(QWidget* window, const QString& text, QPoint offset) {
  if (state().settings_row.帮助提示 != "是") return false;
  // A tool tip follows the window's own coordinates; off screen (tests) it is simply not drawn.
  QToolTip::showText(window->mapToGlobal(offset), text, window);
  return true;
}
