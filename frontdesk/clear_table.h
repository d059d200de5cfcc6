#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

#include "database/db.h"
#include "receipt/receipt_values.h"

// What the order window shows of the bill when its table is cleared, taken as values.
struct ClearTableOrder {
  BillLabels labels;         // title, serial, deposit (as shown) and total (deposit included)
  QString table_id;          // selected_table_id (桌台.编号)
  PriceTriple order_prices;  // for the receipt
};

// The bill's figures after returning `returned` of the deposit.
struct ClearTableFigures {
  QString final_amount;  // 现金消费: total less the amount returned, plain text
  QString remark;        // 清台备注: both figures with two decimals
};

// The figures for an amount typed by the cashier; nullopt unless it is a number with at most two
// decimals (more than the deposit, 0 and negative amounts are taken as typed).
std::optional<ClearTableFigures> clear_table_figures(const QString& total, const QString& returned);

struct ClearTableRequest {
  ClearTableOrder order;
  QString returned;  // as typed: the shift row keeps it so
  QString operator_name;
  QDateTime now;
};

// Clears the table in one transaction: frees it while it still holds this bill, writes the final
// amount and the remark into the bill, drops the bill's pending second-consumption lines (only
// this bill's), books the returned deposit as an expense and raises the change counter. Refused with nothing written when the table was cleared or moved meanwhile.
db::Outcome clear_table(db::Connection& conn, const ClearTableRequest& request, QString* error = nullptr);
