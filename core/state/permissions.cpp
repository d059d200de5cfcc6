/*
 * Reads an operator account from 登录, tests its numbered permission flags and copies the account
 * into the program state as the current operator.
 */
#include "core/state/permissions.h"

#include "core/database/db.h"
#include "core/state/program_state.h"

#include "helpers.h"

bool permission_granted(const QStringList& flags, int n) {
  if (n < 1 || n > flags.size()) return false;
  return text_to_number(flags[n - 1]) != 0;
}

db::Lookup<OperatorAccount> read_operator_account(db::Connection& conn, const QString& name) {
  const auto rows = conn.query_texts("select id,姓名,密码,类型,权限,座限 from 登录 where 姓名=? limit 1", {name},
                                     {"id", "姓名", "密码", "类型", "权限", "座限"});
  if (!rows) return db::Lookup<OperatorAccount>::failure();
  // No row gives the empty lookup, which is distinct from the failure above.
  if (rows->empty()) return {};
  const QStringList& r = rows->front();
  // Fields are taken in the select's order; toLongLong gives 0 for an id that is not numeric.
  return {false, OperatorAccount{r[0].toLongLong(), r[1], r[2], r[3], r[4], r[5]}};
}

void set_current_operator(const OperatorAccount& account) {
  ProgramState& s = state();
  s.current_user_name = account.name;
  s.current_user_role = account.role;
  s.current_user_id = account.id;
  s.current_user_area = account.area;
  s.user_permissions = account.permissions.split('|');
}
