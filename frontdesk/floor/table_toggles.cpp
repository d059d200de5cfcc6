/*
 * Runs the order window's reserve or disable toggle. decide_toggle chooses whether the table
 * changes; the store changes it only while it is still in the expected state. Every outcome is
 * told to the user, and only a done change sets the button caption, runs after_change and raises
 * the refresh counter.
 */
#include "frontdesk/floor/table_toggles.h"

#include <QAbstractButton>

#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "core/state/refresh_counter.h"
#include "core/state/unknown_outcome.h"
#include "frontdesk/stores/table_store.h"
#include "core/state/failure_text.h"

namespace {
void say(const QString& text, int type) { show_message(text, type, state().skin_picture); }
}  // namespace

bool run_table_toggle(TableToggle toggle, QAbstractButton& button, const QString& table_id, const QString& table_state,
                      const std::function<void()>& after_change) {
  const ToggleStep step = decide_toggle(toggle, table_state, button.text());
  if (step.kind == ToggleStep::Refuse) say("当前状态无法更改，只有预留和停用才可以操作", MessageError);
  // A Refuse step is told to the user; any other step that is not Change returns silently.
  if (step.kind != ToggleStep::Change) return false;
  bool is_key = false;
  // The id must parse as a whole number; a bad id gets the same message as a missing connection.
  const long long id = table_id.toLongLong(&is_key);
  db::Connection* conn = state().db_connection.get();
  if (!is_key || !conn) {
    say(with_reason("操作失败", kNoConnectionReason), MessageError);
    return false;
  }
  // Passing step.from makes the change conditional: Refused means another terminal changed the
  // state first.
  switch (change_table_state(*conn, id, step.from, step.to)) {
    case db::Outcome::Done:
      break;
    case db::Outcome::Refused:
      say("操作失败：该桌台的状态已在其他终端更改，请重新选择桌台", MessageError);
      return false;
    case db::Outcome::Failed:
      say(with_reason("操作失败", failure_reason(conn)), MessageError);
      return false;
    case db::Outcome::Unknown:
      say(unknown_outcome_message("更改桌台状态", "餐台页面查看该桌台的状态，", conn->last_error()), MessageError);
      return false;
  }
  button.setText(step.caption);
  // Should the cancel fail, the window still closes: its serial is given back and the lines left
  // without one go back to stock with the next recovery.
  if (after_change) after_change();
  say("操作成功", MessageInformation);
  // The counter is raised only after a done change, once the user has been told.
  bump_refresh_counter(*conn);
  return true;
}
