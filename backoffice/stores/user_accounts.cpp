/*
 * Validates and writes accounts of the 登录 table, and converts its permission text to and from
 * flags. Each public write first refuses an empty name or an unstorable text without sending
 * anything. It then runs one transaction that checks the name against the other accounts and, for
 * a change or removal, that some account still holds the system-settings flag. Its answer goes to
 * db::settled with a witness of the row, so that a lost answer can be read back. The permission
 * text is nine "0|" or "1|" fields whose positions follow permission_captions.
 */
#include "backoffice/stores/user_accounts.h"

#include <optional>

#include "core/database/db.h"
#include "core/database/row_witness.h"
#include "core/state/permissions.h"
#include "stored_text.h"

namespace {

constexpr int kFlagCount = 9;
// The seventh field in the 1-based numbering that permission_flags uses, matching the seventh
// caption, 系统设置.
constexpr int kSystemSettingsFlag = 7;

// Whether some account keeps the system-settings flag once `id` has `permissions` (or is gone).
std::optional<bool> settings_holder_remains(db::Connection& c, std::int64_t id,
                                            const std::optional<QString>& permissions) {
  // Every account is read with FOR UPDATE inside the caller's transaction, so the permissions
  // checked stay locked until the commit. Example: if only account 5 grants flag 7 and its new
  // text is "0|0|0|0|0|0|0|0|0|", no row answers true, the result is false, and the callers report
  // LockOut.
  const auto rows = c.query("select id,`权限` from `登录` for update");
  if (!rows) return std::nullopt;
  for (const db::Row& row : rows->rows) {
    const bool changed = row["id"].toLongLong() == id;
    // A removed account, given as no permissions, is skipped instead of being judged by its stored
    // text.
    if (changed && !permissions) continue;
    const QString text = changed ? *permissions : row["权限"];
    if (permission_granted(text.split('|'), kSystemSettingsFlag)) return true;
  }
  return false;
}

// Whether another account than `id` has this name; LIKE with the text escaped, so letter case is
// ignored the way the login's lookup ignores it.
std::optional<bool> name_taken(db::Connection& c, const QString& name, std::int64_t id) {
  // "=" as well: it ignores trailing blanks as the login's lookup does.
  const auto rows = c.query("select id from `登录` where (`姓名` like ? or `姓名`=?) and id<>? for update",
                            {db::Value::like("", name, ""), name, db::Value::integer(id)});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

}  // namespace

const QStringList& permission_captions() {
  static const QStringList captions = {"会员管理", "商品管理", "桌号管理", "交班管理", "流水账单",
                                       "记账管理", "系统设置", "结算权限", "模式切换"};
  return captions;
}

QString permission_text(const QList<bool>& granted) {
  QString text;
  // Missing entries count as not granted and entries past the ninth are ignored; {true, false}
  // gives "1|0|0|0|0|0|0|0|0|", trailing separator included.
  for (int n = 0; n < kFlagCount; ++n) text += (n < granted.size() && granted[n]) ? "1|" : "0|";
  return text;
}

QList<bool> permission_flags(const QString& text) {
  const QStringList fields = text.split('|');
  QList<bool> flags;
  for (int n = 1; n <= kFlagCount; ++n) flags << permission_granted(fields, n);
  return flags;
}

namespace {

// `row` receives the new id, which add_user_account passes to the read-back witness; it stays 0
// when the insert never ran.
AccountChange add_once(db::Connection& c, const UserAccount& a, std::uint64_t* row) {
  db::Transaction t(c);
  if (!t.ok()) return db::failure<AccountChange>(c);
  const auto taken = name_taken(c, a.name, 0);
  if (!taken) return db::failure<AccountChange>(c);
  if (*taken) return AccountChange::NameTaken;
  if (!c.run("INSERT INTO 登录 (姓名,密码,权限,类型,座限) VALUES (?,?,?,?,?)",
             {a.name, a.password, a.permissions, a.role, a.area}))
    return db::failure<AccountChange>(c);
  *row = c.insert_id();
  return t.commit() ? AccountChange::Done : db::failure<AccountChange>(c);
}

AccountChange modify_once(db::Connection& c, std::int64_t id, const UserAccount& a) {
  db::Transaction t(c);
  if (!t.ok()) return db::failure<AccountChange>(c);
  const auto taken = name_taken(c, a.name, id);
  if (!taken) return db::failure<AccountChange>(c);
  if (*taken) return AccountChange::NameTaken;
  // The name check comes first, so a taken name is reported even when the change would also lock
  // everyone out.
  const auto remains = settings_holder_remains(c, id, a.permissions);
  if (!remains) return db::failure<AccountChange>(c);
  if (!*remains) return AccountChange::LockOut;
  // Anything but Done from the guarded update, such as the id no longer existing, is reported as
  // Failed.
  if (c.run_guarded("update 登录 set `姓名`=?,`密码`=?,`权限`=?,`类型`=?,`座限`=? where id=?",
                    {a.name, a.password, a.permissions, a.role, a.area, db::Value::integer(id)}) != db::Outcome::Done)
    return AccountChange::Failed;
  return t.commit() ? AccountChange::Done : db::failure<AccountChange>(c);
}

AccountChange delete_once(db::Connection& c, std::int64_t id) {
  db::Transaction t(c);
  if (!t.ok()) return db::failure<AccountChange>(c);
  const auto remains = settings_holder_remains(c, id, std::nullopt);
  if (!remains) return db::failure<AccountChange>(c);
  if (!*remains) return AccountChange::LockOut;
  if (c.run_guarded("delete from 登录 where id=?", {db::Value::integer(id)}) != db::Outcome::Done)
    return AccountChange::Failed;
  return t.commit() ? AccountChange::Done : db::failure<AccountChange>(c);
}

}  // namespace

QString account_text_refusal(const UserAccount& a) {
  // 登录: 权限 is VARCHAR(100), the others VARCHAR(50).
  return text_refusal({{"用户名", a.name, 50}, {"密码", a.password, 50}, {"权限", a.permissions, 100},
                       {"管理类型", a.role, 50}, {"区位权限", a.area, 50}});
}

AccountChange add_user_account(db::Connection& c, const UserAccount& a) {
  if (a.name.isEmpty()) return AccountChange::EmptyName;
  if (!account_text_refusal(a).isEmpty()) return AccountChange::Unstorable;
  std::uint64_t row = 0;
  const AccountChange change = add_once(c, a, &row);
  return db::settled(c, change, db::row_inserted("登录", row, "`姓名`=?", {a.name}));
}

AccountChange modify_user_account(db::Connection& c, std::int64_t id, const UserAccount& a) {
  if (a.name.isEmpty()) return AccountChange::EmptyName;
  if (!account_text_refusal(a).isEmpty()) return AccountChange::Unstorable;
  return db::settled(c, modify_once(c, id, a),
                 db::row_holds("登录", "id", id,
                               {{"姓名", a.name}, {"密码", a.password}, {"权限", a.permissions}, {"类型", a.role},
                                {"座限", a.area}}));
}

AccountChange delete_user_account(db::Connection& c, std::int64_t id) {
  return db::settled(c, delete_once(c, id), db::row_gone("登录", "id", id));
}

std::optional<db::TextTable> read_user_account_list(db::Connection& connection) {
  return connection.query_table("select id,姓名,密码,类型,权限,座限 from 登录", {},
                                {"id", "姓名", "密码", "类型", "权限", "座限"});
}
