#pragma once
#include <QStringList>

#include "core/database/list_read.h"

// Flag n (from 1) of an account's permissions: granted when it reads as a number other than 0.
// A missing, empty or non-numeric flag is not granted.
bool permission_granted(const QStringList& flags, int n);

namespace db {
class Connection;
}

// An account of 登录 as the login reads it.
struct OperatorAccount {
  long long id = 0;
  QString name;         // 姓名
  QString password;     // 密码, stored plain: compared as stored
  QString role;         // 类型
  QString permissions;  // 权限: flags separated by "|"
  QString area;         // 座限
};

// The account of a name, compared as the server compares (without regard to case): found, none,
// or the read failed.
db::Lookup<OperatorAccount> read_operator_account(db::Connection& conn, const QString& name);

// Makes the account the current operator: name, role, id, area and flags.
void set_current_operator(const OperatorAccount& account);
