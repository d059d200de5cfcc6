/*
 * Keeps one process-wide settings-window opener, which register_settings_window_opener sets; a
 * later call replaces the earlier one. Each opening is gated by the system-settings permission.
 * The other two functions push saved settings and category changes into the main window when there
 * is one. They do this through its methods and the optional main_window_hooks callbacks, and any
 * hook that is unset is skipped.
 */
#include "core/shell/settings_window_hooks.h"

#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/period_prices.h"
#include "core/state/permissions.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "core/state/settings_store.h"

namespace {

// Permission flag required before the settings window may be opened.
constexpr int kSystemSettingsFlag = 7;

// A function-local static is built on first use, so a registration made during start-up finds it
// ready.
SettingsWindowOpener& opener() {
  static SettingsWindowOpener o;
  return o;
}

}  // namespace

void register_settings_window_opener(SettingsWindowOpener o) { opener() = std::move(o); }

void open_settings_window(const QString& tag, QWidget* parent) {
  ProgramState& s = state();
  if (!permission_granted(s.user_permissions, kSystemSettingsFlag)) {
    show_message("对不起您没有权限设置此项！", MessageError, s.skin_picture);
    return;
  }
  if (opener()) {
    opener()(tag, parent);
    // A restore, a category or a base changed there shows on the page the window came back to.
    if (MainWindow* main = main_window()) main->refresh_shown_page();
  } else {
    show_message("系统设置窗口暂不可用！", MessageError, s.skin_picture);
  }
}

void apply_saved_settings() {
  ProgramState& s = state();
  if (MainWindow* main = main_window()) {
    main->load_settings();
    if (main_window_hooks().refill_floor) main_window_hooks().refill_floor(*main);
    main->compute_period_prices();
    return;
  }
  // Without a main window, the row is read again only when connected, and a failed read keeps the
  // old row. The prices for the current hour are then chosen, and when no choice results the old
  // prices stay.
  if (s.db_connection)
    if (auto row = read_settings_row(*s.db_connection)) s.settings_row = *row;
  if (auto prices = choose_period_prices(s.settings_row, program_now().time().hour())) s.period_prices = *prices;
}

void refresh_goods_type_and_unit_lists() {
  MainWindow* main = main_window();
  if (main && main_window_hooks().load_goods_lists) main_window_hooks().load_goods_lists(*main);
}
