#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database/db.h"
#include "frontdesk/receipt/receipt_values.h"
#include "money.h"

// What the order window shows of the bill when its table is cleared, taken as values.
struct ClearTableOrder {
  BillLabels labels;         // title, serial, deposit (as shown) and total (deposit included)
  QString table_id;          // selected_table_id (桌台.编号)
  PriceTriple order_prices;  // for the receipt
};

// The bill's figures after returning `returned` of the deposit.
struct ClearTableFigures {
  QString final_amount;  // 现金消费: what the bill took less the amount returned, plain text
  QString remark;        // 清台备注: both figures with two decimals
};

// Why the amount typed into 清台编辑框 is refused before anything is asked of the database; empty
// when it is an amount.
QString clear_amount_refusal(const QString& returned);

// The figures for returning an amount out of what the bill took (its shift rows); nullopt unless
// the amount is one (clear_amount_refusal) and at most what the bill took. More than the deposit
// is allowed within that.
std::optional<ClearTableFigures> clear_table_figures(Money takings, const QString& returned);

struct ClearTableRequest {
  ClearTableOrder order;
  QString returned;  // as typed: the shift row keeps it so
  QString operator_name;
  QDateTime now;
};

// Clears the table in one transaction: frees it while it still holds this bill, writes the final
// amount (what the bill's shift rows say it took, less the amount returned) and the remark into the
// bill, drops the bill's pending second-consumption lines (only this bill's), books the returned
// deposit as an expense and raises the change counter. Refused with nothing written, and the reason
// in *error, when the table was cleared or moved meanwhile or the amount is more than the bill took.
db::Outcome clear_table(db::Connection& conn, const ClearTableRequest& request, QString* error = nullptr);
