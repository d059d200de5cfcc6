#include "core/state/permissions.h"

#include "core/database/db.h"
#include "core/state/program_state.h"

#include "helpers.h"

bool permission_granted(const QStringList& flags, int n) {
  if (n < 1 || n > flags.size()) return false;
  return text_to_number(flags[n - 1]) != 0;
}

void set_current_operator(const db::Row& account) {
  ProgramState& s = state();
  s.current_user_name = account["姓名"];
  s.current_user_role = account["类型"];
  s.current_user_id = account["id"].toLongLong();
  s.current_user_area = account["座限"];
  s.user_permissions = account["权限"].split('|');
}
