#pragma once
#include <QString>

// What the cashier is told when a money write was sent and the connection died before its
// answer, and reading it back failed too: it may or may not be in the books. `action` names the
// write ("结算"), `where` the place to check it, `error` the server's words.
inline QString unknown_outcome_message(const QString& action, const QString& where, const QString& error) {
  return action + "结果未知：提交后与数据库的连接中断，无法确认是否已经写入。请到" + where +
         "核对后再操作，不要直接重试：" + error;
}

// The place to check a write of one bill.
inline QString bill_to_check(const QString& serial) { return "账单页面查看流水号" + serial + "的账单，"; }
