#pragma once
#include <QStringList>

// Flag n (from 1) of an account's permissions: granted when it reads as a number other than 0.
// A missing, empty or non-numeric flag is not granted.
bool permission_granted(const QStringList& flags, int n);

namespace db {
class Row;
}

// Makes the account (a row of 登录) the current operator: name, role, id, area and flags.
void set_current_operator(const db::Row& account);
