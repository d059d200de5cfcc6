/*
 * Reads bills from the 账单 table. The day and range lists run the shared queries. The detail read
 * takes one row, either by id together with serial or as the serial's lowest id, and maps its
 * fourteen columns onto BillDetail.
 */
#include "backoffice/stores/bill_reads.h"

std::optional<db::TextTable> read_bills_of_day(db::Connection& conn, const QString& day, const QStringList& columns) {
  return conn.query_table(kBillDayQuery, {day}, columns);
}

std::optional<db::TextTable> read_bills_in_range(db::Connection& conn, const QString& start, const QString& end,
                                                 const QStringList& columns) {
  return conn.query_table(kBillRangeQuery, {start, end}, columns);
}

db::Lookup<BillDetail> read_bill_detail(db::Connection& conn, std::optional<long long> id, const QString& serial) {
  const QString select = "select 流水,老人,成人,儿童,成老童,酒水,餐具,现金消费,押金,锅底,备注,清台备注,操作员,时间段 from 账单 ";
  const QStringList names = {"流水", "老人", "成人", "儿童", "成老童", "酒水", "餐具", "现金消费", "押金", "锅底", "备注",
                             "清台备注", "操作员", "时间段"};
  // Both branches read the same fourteen columns, in the order BillDetail's fields take them.
  const auto rows = id ? conn.query_texts(select + "where id=? and 流水=?", {db::Value::integer(*id), serial}, names)
                       : conn.query_texts(select + "where 流水=? order by id limit 1", {serial}, names);
  // A failed read and an empty result stay apart: failure() for the first, the default Lookup for
  // the second.
  if (!rows) return db::Lookup<BillDetail>::failure();
  if (rows->empty()) return {};
  const QStringList& r = rows->front();
  return {false, BillDetail{r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13]}};
}
