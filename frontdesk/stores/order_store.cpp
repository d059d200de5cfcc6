#include "frontdesk/stores/order_store.h"

#include "core/database/row_witness.h"

#include <QSet>

#include "core/state/refresh_counter.h"
#include "helpers.h"
#include "money.h"

namespace {

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

// A key typed nowhere but still a text: only a whole number reaches the SQL as a key.
std::optional<long long> table_key(const QString& id) {
  bool ok = false;
  long long n = id.trimmed().toLongLong(&ok);
  return ok ? std::optional<long long>(n) : std::nullopt;
}

}  // namespace

std::optional<TablePanel> read_table_panel(db::Connection& conn, const QString& table_id, QString* error,
                                           std::optional<db::Row>* bill_row) {
  if (bill_row) bill_row->reset();
  const auto key = table_key(table_id);
  if (!key) {
    set_error(error, "no such table: " + table_id);
    return std::nullopt;
  }
  const auto table = conn.query("select * from `桌台` where 编号=?", {*key});
  if (!table) {
    set_error(error, conn.last_error());
    return std::nullopt;
  }
  if (table->empty()) {
    set_error(error, "no such table: " + table_id);
    return std::nullopt;
  }
  const db::Row& row = table->rows.front();
  TablePanel panel{QString::number(*key), row["桌号"], row["流水"], row["时间"], row["状态"], "0.00"};
  if (panel.serial.isEmpty()) return panel;
  const auto bill = read_bill(conn, panel.serial);
  if (!bill) {
    set_error(error, conn.last_error());
    return std::nullopt;
  }
  if (!bill->empty()) {
    const db::Row& b = bill->rows.front();
    if (bill_row) *bill_row = b;
    Money total;
    for (const char* column : {"酒水", "押金", "餐具", "锅底", "成老童"}) total += Money::from_text(b[column]);
    panel.total = total.to_text();
  }
  return panel;
}

std::optional<db::Result> read_bill(db::Connection& conn, const QString& serial) {
  return conn.query("select * from 账单 where 流水=?", {serial});
}

std::optional<QString> make_bill_serial(db::Connection& conn, const QDateTime& now) {
  // A busy second is rare; an hour of them means something else is wrong. The serials taken in
  // that hour are read at once: stepping by one query per second grows with every bill of a
  // busy hour.
  constexpr int kSteps = 3600;
  const QString first = now.toString("yyyyMMddHHmmss"), last = now.addSecs(kSteps - 1).toString("yyyyMMddHHmmss");
  const auto taken = conn.query_texts(
      "select 流水 as s from 账单 where 流水 between ? and ? union select 流水 from 酒水账单 where 流水 between ? and ?"
      " union select 自动编号 from 二消表 where 自动编号 between ? and ?"
      " union select 流水 from 流水预留 where 流水 between ? and ?",
      {first, last, first, last, first, last, first, last}, {"s"});
  if (!taken) return std::nullopt;
  QSet<QString> used;
  for (const QStringList& row : *taken) used.insert(row.front());
  const QString terminal = conn.alive_lock();
  int conflicts = 0;
  for (int step = 0; step < kSteps; ++step) {
    const QString serial = now.addSecs(step).toString("yyyyMMddHHmmss");
    if (used.contains(serial)) continue;
    // Until its bill is opened or its order is left, a serial is this terminal's by a row under
    // a unique key, committed at once: it outlives a reconnect and a restart of the server, so
    // another terminal starting an order in the same second steps on instead of sharing it.
    if (conn.run("insert into 流水预留 (流水,终端,启动) values (?,?," + kCurrentServerRun + ")", {serial, terminal}))
      return serial;
    constexpr unsigned kDuplicateKey = 1062;
    // Terminals reserving the same second at once may deadlock on the key: try it again.
    if (db::is_transaction_conflict(conn.last_errno()) && ++conflicts < 5) {
      --step;
      continue;
    }
    if (conn.last_errno() != kDuplicateKey) return std::nullopt;
  }
  return std::nullopt;
}

bool release_bill_serial(db::Connection& conn, const QString& serial) {
  return conn.run("delete from 流水预留 where 流水=? and 终端=?", {serial, conn.alive_lock()});
}

std::optional<SerialHold> lock_serial_reservation(db::Connection& conn, const QString& serial) {
  // By its key alone: a locking read of the bills by serial would also lock the gap where every
  // newer serial's bill goes, and two openings at once would deadlock there.
  const auto reservation = conn.query("select 终端 from 流水预留 where 流水=? for update", {serial});
  if (!reservation) return std::nullopt;
  if (reservation->empty()) return SerialHold::Nobody;
  return reservation->first("终端") == conn.alive_lock() ? SerialHold::Ours : SerialHold::Another;
}

namespace {

// 账单's columns that follow the window, beside the texts that fill them.
struct BillColumn {
  const char* name;
  QString BillRowTexts::*text;
  bool amount;  // one of the amounts the total adds up
};
const BillColumn kBillColumns[] = {
    {"桌号", &BillRowTexts::table_name, false},   {"人次", &BillRowTexts::person_count, false},
    {"老人", &BillRowTexts::elder, false},        {"成人", &BillRowTexts::adult, false},
    {"儿童", &BillRowTexts::child, false},        {"押金", &BillRowTexts::deposit, true},
    {"餐具", &BillRowTexts::tableware, true},     {"酒水", &BillRowTexts::goods, true},
    {"成老童", &BillRowTexts::persons, true},     {"自定义押金", &BillRowTexts::custom_deposit, false},
    {"锅底", &BillRowTexts::hotpot, true},        {"现金消费", &BillRowTexts::total, false},
};

QString column_text(const BillRowTexts& b, const BillColumn& c) {
  // 锅底 is stored with two decimals, whatever the label held.
  return c.text == &BillRowTexts::hotpot ? Money::from_text(b.hotpot).to_text() : b.*c.text;
}

}  // namespace

std::vector<std::pair<QString, QString>> changed_bill_columns(const BillRowTexts* stored, const BillRowTexts& now,
                                                              bool total) {
  const BillColumn& total_column = kBillColumns[std::size(kBillColumns) - 1];
  const bool total_changed = total && (!stored || column_text(*stored, total_column) != column_text(now, total_column));
  std::vector<std::pair<QString, QString>> changed;
  for (const BillColumn& c : kBillColumns) {
    const bool is_total = &c == &total_column;
    if (is_total && !total) continue;
    if (!stored || column_text(*stored, c) != column_text(now, c) || (total_changed && (c.amount || is_total)))
      changed.emplace_back(c.name, column_text(now, c));
  }
  return changed;
}

db::Outcome update_bill_columns(db::Connection& conn, const std::vector<std::pair<QString, QString>>& columns,
                                const QString& operator_name, const QString& serial, const QString& condition,
                                const db::Values& condition_values, QString* error) {
  if (columns.empty()) return db::Outcome::Done;
  QString sql = "update 账单 set ";
  db::Values values;
  for (const auto& [name, value] : columns) {
    sql += name + "=?,";
    values.push_back(value);
  }
  sql += "操作员=?,交班状态='0' where 流水=? and " + condition;
  values.push_back(operator_name);
  values.push_back(serial);
  values.insert(values.end(), condition_values.begin(), condition_values.end());
  if (!conn.run(sql, values)) {
    set_error(error, conn.last_error());
    // An answer lost: the bill holding every value sent shows the write (rewriting the same
    // figures again would change nothing either); one that does not hold them was not written.
    // The bill is found by its serial alone: settled or cleared since, it still shows the write.
    db::ColumnValues written(columns.begin(), columns.end());
    written.emplace_back("操作员", operator_name);
    written.emplace_back("交班状态", "0");
    return db::settled(conn, conn.failure(), db::row_holds_where("账单", "流水=?", {serial}, written));
  }
  return conn.affected_rows() > 0 ? db::Outcome::Done : db::Outcome::Refused;
}

db::Outcome rewrite_open_bill(db::Connection& conn, const BillRowTexts& b, QString* error, const BillRowTexts* stored) {
  return update_bill_columns(conn, changed_bill_columns(stored, b, true), b.operator_name, b.serial, "结算='0'", {},
                             error);
}

QStringList openable_table_states() { return {kTableFree, kTableReserved, kTableDisabled}; }

namespace {

OpenTableResult open_table_once(db::Connection& conn, const OpenTableRequest& request, QString* error,
                                std::uint64_t* bill_row) {
  const auto key = table_key(request.table_id);
  if (!key) {
    set_error(error, "no such table: " + request.table_id);
    return OpenTableResult::TableChanged;
  }
  const BillRowTexts& b = request.bill;
  db::Transaction transaction(conn);
  if (!transaction.ok()) {
    set_error(error, conn.last_error());
    return OpenTableResult::Failed;
  }
  const QStringList from = openable_table_states();
  switch (conn.run_guarded("update 桌台 set 状态=?,流水=?,时间=? where 编号=? and 状态 in (?,?,?)",
                           {kTableInUse, b.serial, format_local_time(1, request.now), *key, from[0], from[1],
                            from[2]})) {
    case db::Outcome::Done:
      break;
    case db::Outcome::Refused:
      return OpenTableResult::TableChanged;
    case db::Outcome::Failed:
    case db::Outcome::Unknown:
      set_error(error, conn.last_error());
      return OpenTableResult::Failed;
  }
  // The serial is held by locking its reservation; the bills are then read as committed now.
  const std::optional<SerialHold> hold = lock_serial_reservation(conn, b.serial);
  if (!hold) {
    set_error(error, conn.last_error());
    return OpenTableResult::Failed;
  }
  if (*hold == SerialHold::Another) return OpenTableResult::SerialTaken;
  if (*hold == SerialHold::Nobody && request.reserved) return OpenTableResult::OrderTakenBack;
  const auto existing = conn.query("select id from 账单 where 流水=?", {b.serial});
  if (!existing) {
    set_error(error, conn.last_error());
    return OpenTableResult::Failed;
  }
  if (!existing->empty()) return OpenTableResult::SerialTaken;
  const bool inserted = conn.run(
      "insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,操作员,交班状态,时间,餐具,酒水,成老童,"
      "自定义押金,结算,时间段,详细时间,锅底) values (?,?,?,?,?,?,?,?,?,'0',?,?,?,?,?,'0',?,?,?)",
      {b.serial, b.table_name, b.person_count, b.elder, b.adult, b.child, b.deposit, b.total, b.operator_name,
       format_local_time(2, request.now), b.tableware, b.goods, b.persons, b.custom_deposit, request.band,
       format_local_time(0, request.now), Money::from_text(b.hotpot).to_text()});
  *bill_row = conn.insert_id();
  // The bill holds the serial now: no terminal's reservation is needed for it any more.
  if (!inserted || !conn.run("delete from 流水预留 where 流水=? and 终端=?", {b.serial, conn.alive_lock()}) || !bump_refresh_counter(conn) ||
      !transaction.commit()) {
    set_error(error, conn.last_error());
    return db::failure<OpenTableResult>(conn);
  }
  return OpenTableResult::Opened;
}

}  // namespace

OpenTableResult open_table(db::Connection& conn, const OpenTableRequest& request, QString* error) {
  std::uint64_t bill_row = 0;
  const OpenTableResult result =
      db::retry_conflicts(conn, [&] { return open_table_once(conn, request, error, &bill_row); });
  if (result != OpenTableResult::Unknown) return result;
  // The bill row of this opening exists only when its transaction was committed.
  switch (db::resolve_unknown(conn, db::row_inserted("账单", bill_row, "流水=?", {request.bill.serial}))) {
    case db::Outcome::Done: return OpenTableResult::Opened;
    case db::Outcome::Unknown: return OpenTableResult::Unknown;
    default: return OpenTableResult::Failed;
  }
}
