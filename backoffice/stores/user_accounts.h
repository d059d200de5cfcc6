#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/database/db.h"

// The captions of the nine permission flags, in the order of 登录.权限.
const QStringList& permission_captions();

// "1|" for a granted flag and "0|" for another, nine fields in all.
QString permission_text(const QList<bool>& granted);
// The nine flags of a stored text; a missing field is not granted.
QList<bool> permission_flags(const QString& text);

// A row of 登录 as the page edits it. The password stays plain text: the login and the other
// terminals compare it as stored.
struct UserAccount {
  QString name;
  QString password;
  QString permissions;
  QString role;
  QString area;
};

enum class AccountChange {
  Done,
  EmptyName,   // no name typed
  NameTaken,   // another account has this name (letter case aside)
  LockOut,     // no account could open the settings window any more
  Unstorable,  // a text its column cannot hold; nothing was sent (account_text_refusal says which)
  Failed,      // the server refused, or the account was gone
  Unknown,     // the connection died after the write was sent and reading it back failed too
};

// Why the account's texts cannot be stored ("用户名含有不能保存的字符：😀"), empty when they can.
QString account_text_refusal(const UserAccount& account);

// Every account for the settings list: id, 姓名, 密码, 类型, 权限, 座限; nullopt when the read failed.
std::optional<db::TextTable> read_user_account_list(db::Connection& connection);

// Each write checks in one transaction, against the rows as they are then; one whose answer was
// lost is read back (the row by its id) before it is told.
AccountChange add_user_account(db::Connection& connection, const UserAccount& account);
AccountChange modify_user_account(db::Connection& connection, std::int64_t id, const UserAccount& account);
AccountChange delete_user_account(db::Connection& connection, std::int64_t id);
