/*
 * Shows a balloon tip at an offset from a window, only while the 帮助提示 setting is exactly "是".
 */
#include "frontdesk/order_window/help_hint.h"

#include <QWidget>

#include "core/kit/balloon_tip.h"
#include "core/state/program_state.h"

bool show_help_hint(QWidget* window, const QString& text, QPoint offset) {
  if (state().settings_row.帮助提示 != "是") return false;
  show_balloon_tip(window, window->mapToGlobal(offset), text);
  return true;
}
