#pragma once
#include <QString>

#include "core/database/db.h"

// Every failure a cashier is told names its cause after the action's own text: the server does
// not answer, a row another till holds, stock, a refused value, or the server's own words.

// The action's text, then why on a line of its own (the text alone when there is no why).
inline QString with_reason(const QString& text, const QString& reason) {
  return reason.isEmpty() ? text : text + "\n" + reason;
}

inline const QString kNoConnectionReason = QStringLiteral("没有数据库连接");

// Why the last statement of `conn` failed, as the connection tells it (its not answering, a held
// row, the server's words); without a connection, that there is none. A write that found no
// error failed by what it found (`otherwise`, e.g. the row was gone).
inline QString failure_reason(const db::Connection* conn,
                              const QString& otherwise = QStringLiteral("数据库没有说明原因")) {
  if (!conn) return kNoConnectionReason;
  return conn->last_error().isEmpty() ? otherwise : conn->last_error();
}
