#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "core/database/list_read.h"

// The back office's reads of settled and open bills (账单): the bills list of a day or a day
// range, and one bill for its detail window. No widgets.

// The bills of a day range (dates in the stored form) and of one day.
inline const QString kBillRangeQuery = QStringLiteral(
    "select 流水,桌号,人次,老人,成人,儿童,押金,餐具,酒水,成老童,现金消费,操作员,详细时间,结算,id from 账单 "
    "where `id` > 0 and `时间`>=? and `时间`<=? ");
inline const QString kBillDayQuery = QStringLiteral(
    "select 流水,桌号,人次,老人,成人,儿童,押金,餐具,酒水,成老童,现金消费,操作员,详细时间,结算,id from `账单` "
    "where 时间=?");
// Those bills in the named columns (of the queries'; an empty name reads an empty column);
// nullopt when the read failed.
std::optional<db::TextTable> read_bills_of_day(db::Connection& conn, const QString& day, const QStringList& columns);
std::optional<db::TextTable> read_bills_in_range(db::Connection& conn, const QString& start, const QString& end,
                                                 const QStringList& columns);

// A bill as its detail window shows and reprints it, texts as stored.
struct BillDetail {
  QString serial;        // 流水
  QString elder;         // 老人
  QString adult;         // 成人
  QString child;         // 儿童
  QString party_amount;  // 成老童
  QString drinks;        // 酒水
  QString tableware;     // 餐具
  QString cash;          // 现金消费
  QString deposit;       // 押金
  QString potbase;       // 锅底
  QString remark;        // 备注
  QString clear_remark;  // 清台备注
  QString operator_name; // 操作员
  QString prices;        // 时间段: the three prices "老人-成人-儿童"
};
// The bill of `serial`; with an id, exactly that row of the serial (a serial may stand on more
// than one row), without one the serial's first row. Found, none, or the read failed.
db::Lookup<BillDetail> read_bill_detail(db::Connection& conn, std::optional<long long> id, const QString& serial);
