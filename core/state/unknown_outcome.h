#pragma once
#include <QString>

#include "core/database/db.h"

// What the cashier is told when a money write was sent and the connection died before its
// answer, and reading it back failed too: it may or may not be in the books. `action` names the
// write ("结算"), `where` the place to check it, `error` the server's words.
inline QString unknown_outcome_message(const QString& action, const QString& where, const QString& error) {
  return action + "结果未知：提交后与数据库的连接中断，无法确认是否已经写入。请到" + where +
         "核对后再操作，不要直接重试：" + error;
}

// The place to check a write of one bill.
inline QString bill_to_check(const QString& serial) { return "账单页面查看流水号" + serial + "的账单，"; }

// What the cashier is told when a payment of one bill (`action`, "结算") was not booked for sure:
// unknown, refused by another terminal's change, or failed with nothing written.
inline QString payment_not_booked_message(const QString& action, const QString& serial, db::Outcome outcome,
                                          const QString& error) {
  if (outcome == db::Outcome::Unknown) return unknown_outcome_message(action, bill_to_check(serial), error);
  return action + (outcome == db::Outcome::Refused ? "被拒绝：" : "失败，没有写入任何数据：") + error;
}

// The place to check a write of one record (a member, goods, an account, a table, a setting):
// the page or window that shows it and what to look for there.
inline QString record_to_check(const QString& place, const QString& what) { return place + "查看" + what + "，"; }
