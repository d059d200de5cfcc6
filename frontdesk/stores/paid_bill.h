#pragma once
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

#include "core/database/db.h"
#include "frontdesk/stores/order_store.h"
#include "money.h"

// A bill once it has been paid (paying first: from its first collection on). Its party and goods
// figures may still change while its table is open; its 现金消费 is what its shift rows (交班) say
// was collected and paid back, and nothing else writes it. No widgets.

// Locks the table that holds the serial open (使用中 or 超时了) until the commit, so that a
// clearing or a move waits; Refused when no table holds it open any more. Inside a transaction.
db::Outcome lock_table_holding(db::Connection& conn, const QString& serial);
// The same as statements for a batch: the last one matches one row when the table holds it.
std::vector<db::Statement> table_holding_lock(const QString& serial);

// What the serial's shift rows say the bill took: its incomes (the first payment, second-
// consumption payments) less its expenses (goods given back, the deposit returned). Read after
// lock_table_holding in the same transaction, it sees every row committed for the bill.
// nullopt when the read failed.
std::optional<Money> bill_takings(db::Connection& conn, const QString& serial);
// The same read as a statement for a batch, and the takings its rows say.
db::Statement bill_takings_query(const QString& serial);
Money takings_of(const db::Result& shift_rows);

// Writes the takings into the bill's 现金消费 ("%.2f"); false when the statement failed. Inside a
// transaction it travels with the next statement (the COMMIT as a rule) and fails with it.
bool write_bill_takings(db::Connection& conn, const QString& serial, Money takings);

// The order window's rewrite of a paid bill: the party, deposit and goods figures, never 现金消费;
// only while the window's table still holds this serial open. Refused when it does not (another
// terminal cleared or moved it meanwhile) or the bill is not a paid one; Failed with the server's
// error.
// Given the bill as stored, only the columns that differ are written (nothing is sent when none does).
db::Outcome rewrite_paid_bill(db::Connection& conn, const QString& table_id, const BillRowTexts& bill,
                              QString* error = nullptr, const BillRowTexts* stored = nullptr);

inline const QString kPaidBillTableChanged = QStringLiteral("该桌台已被其他收银台清台或更改，修改没有保存！");

// The shift's expense for goods given back after paying first: 交班 "退还剩余商品".
struct GoodsRefund {
  QString serial;
  QString table_name;
  QString amount;  // without its minus sign
  QString operator_name;
  QDateTime now = QDateTime::currentDateTime();
};

// Books the refund in one transaction while the table still holds the bill open and the bill has
// taken at least that much, and lowers the bill's 现金消费 with it. Refused (with the reason in
// *error, nothing written) otherwise; Failed with the server's error.
db::Outcome book_goods_refund(db::Connection& conn, const GoodsRefund& refund, QString* error = nullptr);

// Why a refund of `amount` (typed into the box named `box`) cannot be paid out of what the bill
// took; empty when it can.
QString refund_refusal(const QString& box, Money amount, Money takings);
