#include "frontdesk/stores/order_items.h"

#include "frontdesk/stores/order_store.h"

#include "frontdesk/stores/paid_bill.h"
#include "frontdesk/stores/table_panel.h"
#include "gbk.h"
#include "helpers.h"
#include "money.h"

namespace {

std::optional<long long> integer_key(const QString& text) {
  bool ok = false;
  const long long n = text.trimmed().toLongLong(&ok);
  return ok ? std::optional<long long>(n) : std::nullopt;
}

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

// A pending line's key column: NULL for the other kind of line (the columns are integers).
db::Value key_or_null(const QString& text) {
  const std::optional<long long> key = integer_key(text);
  return key ? db::Value(*key) : db::Value::null();
}

QString quantity_text(const Rate& q) {
  if (q.denominator == 1) return QString::number(q.numerator);
  return QString::number(static_cast<double>(q.numerator) / static_cast<double>(q.denominator), 'g', 13);
}

// Puts a quantity back into its goods' stock (goods deleted since take nothing back).
bool return_stock(db::Connection& conn, const QString& goods_id, const QString& quantity) {
  const std::optional<long long> id = integer_key(goods_id);
  if (!id) return true;
  return conn.run("update 商品 set 数量=数量+CAST(? AS DECIMAL(30,6)) where id=?", {quantity, *id});
}

// Whether a line's goods left stock: its own mark, or for a line written before lines carried
// one (NULL), the shop's setting now, as it was always decided.
bool line_took_stock(const QString& mark, bool keep_stock_now) {
  return mark.isEmpty() ? keep_stock_now : mark == "1";
}

// The bill's lines, and with a goods id that goods' stock on every cart row (库存), in one statement.
const QString kBillLines = QStringLiteral(
    "(select 'c' as k,id,名称,数量,单价,商品编号,锅底编号,(select 数量 from 商品 where id=?) as 库存 from 酒水账单 "
    "where 流水=? lock in share mode) union all "
    "(select 's',id,名称,数量,单价,编号,锅底编号,null from 二消表 where 自动编号=? lock in share mode)");

// A locking read: it sees every line committed for the bill, also another terminal's committed
// while this transaction waited for the table (a snapshot taken before that wait would miss it,
// and the bill would be written without that line).
std::optional<BillLines> read_bill_lines(db::Connection& conn, const QString& serial, long long goods_id = 0,
                                         QString* stock = nullptr) {
  const auto rows = conn.query_texts(kBillLines, {goods_id, serial, serial},
                                     {"k", "id", "名称", "数量", "单价", "商品编号", "锅底编号", "库存"});
  if (!rows) return std::nullopt;
  BillLines lines;
  for (const QStringList& r : *rows) {
    if (r[0] == "c") {
      lines.cart.push_back(r.mid(1, 6));
      if (stock) *stock = r[7];
    } else {
      lines.pending.push_back(r.mid(2, 5));
    }
  }
  return lines;
}

}  // namespace

namespace {

PickResult order_goods_once(db::Connection& conn, const GoodsPick& pick, std::uint64_t* line) {
  PickResult result;
  const std::optional<long long> id = integer_key(pick.goods_id);
  if (!id || pick.quantity <= 0) {
    result.error = "商品编号或数量无效";
    return result;
  }
  const auto read_stock = [&] {
    if (const auto r = conn.query("select 数量 from 商品 where id=?", {*id})) result.stock = r->first("数量");
  };
  db::Transaction transaction(conn);
  if (!transaction.ok()) {
    result.error = conn.last_error();
    return result;
  }
  // A pending line written after the table was cleared would wait for a payment that never comes.
  if (pick.second_consumption) {
    const db::Outcome open = lock_table_holding(conn, pick.serial);
    if (open != db::Outcome::Done) {
      result.outcome = open;
      result.table_changed = open == db::Outcome::Refused;
      result.error = open == db::Outcome::Refused ? kTableChangedText : conn.last_error();
      return result;
    }
  }
  if (pick.keep_stock) {
    const db::Outcome lowered =
        conn.run_guarded("update 商品 set 数量=数量-? where id=? and 数量>=?", {pick.quantity, *id, pick.quantity});
    if (lowered != db::Outcome::Done) {
      result.outcome = lowered;
      if (lowered == db::Outcome::Refused) read_stock();
      else result.error = conn.last_error();
      return result;
    }
  }
  const QString quantity = QString::number(pick.quantity);
  const QString amount = Money::from_text(pick.unit_price).times(pick.quantity).to_plain_text();
  const QString date = format_local_time(2, pick.now);
  bool ok = conn.run("insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间,出库) values (?,?,?,?,?,?,?)",
                     {pick.name, quantity, amount, pick.serial, QString::number(*id), date, pick.keep_stock ? 1 : 0});
  *line = conn.insert_id();
  if (ok && pick.second_consumption)
    ok = conn.run("insert into 二消表 (名称,数量,单价,编号,自动编号,时间) values (?,?,?,?,?,?)",
                  {pick.name, quantity, amount, *id, pick.serial, date});
  // The stock comes with the bill's lines: the window shows both without reading again.
  if (ok) {
    result.lines = read_bill_lines(conn, pick.serial, *id, &result.stock);
    ok = result.lines.has_value();
  }
  if (!ok || !transaction.commit()) {
    result.outcome = ok ? conn.failure() : db::Outcome::Failed;
    result.error = conn.last_error();
    result.stock.clear();
    result.lines.reset();
    return result;
  }
  result.outcome = db::Outcome::Done;
  return result;
}

}  // namespace

// The witness of a pick: its line of the bill, which exists only when its transaction was committed.
db::Witness line_written(std::uint64_t line, const QString& serial) {
  return db::row_inserted("酒水账单", line, "流水=?", {serial});
}

PickResult order_goods(db::Connection& conn, const GoodsPick& pick) {
  std::uint64_t line = 0;
  PickResult result = db::retry_conflicts(conn, [&] { return order_goods_once(conn, pick, &line); });
  if (result.outcome == db::Outcome::Unknown) result.outcome = db::resolve_unknown(conn, line_written(line, pick.serial));
  return result;
}

namespace {

db::Outcome order_potbase_once(db::Connection& conn, const PotbasePick& pick, QString* error, std::uint64_t* line,
                               std::optional<BillLines>* lines) {
  const std::optional<long long> id = integer_key(pick.base_id);
  if (!id) {
    set_error(error, "锅底编号无效");
    return db::Outcome::Refused;
  }
  db::Transaction transaction(conn);
  if (transaction.ok() && pick.second_consumption) {
    const db::Outcome open = lock_table_holding(conn, pick.serial);
    if (open != db::Outcome::Done) {
      set_error(error, open == db::Outcome::Refused ? kTableChangedText : conn.last_error());
      return open;
    }
  }
  const QString date = format_local_time(2, pick.now);
  bool ok = transaction.ok() &&
            conn.run("insert into 酒水账单 (名称,数量,流水,单价,时间,锅底编号) values (?,'1',?,?,?,?)",
                     {pick.name, pick.serial, pick.price, date, *id});
  *line = conn.insert_id();
  if (ok && pick.second_consumption)
    ok = conn.run("insert into 二消表 (名称,数量,单价,锅底编号,自动编号,时间) values (?,'1',?,?,?,?)",
                  {pick.name, pick.price, *id, pick.serial, date});
  std::optional<BillLines> after;
  if (ok && lines) ok = (after = read_bill_lines(conn, pick.serial)).has_value();
  if (!ok || !transaction.commit()) {
    set_error(error, conn.last_error());
    return ok ? conn.failure() : db::Outcome::Failed;
  }
  if (lines) *lines = std::move(after);
  return db::Outcome::Done;
}

}  // namespace

db::Outcome order_potbase(db::Connection& conn, const PotbasePick& pick, QString* error,
                          std::optional<BillLines>* lines) {
  std::uint64_t line = 0;
  const db::Outcome o =
      db::retry_conflicts(conn, [&] { return order_potbase_once(conn, pick, error, &line, lines); });
  return o == db::Outcome::Unknown ? db::resolve_unknown(conn, line_written(line, pick.serial)) : o;
}

QString remaining_line_amount(const QString& amount, const Rate& quantity, const Rate& remaining) {
  if (quantity.numerator == 0) return Money().to_plain_text();
  // remaining / quantity as one exact fraction
  const Rate share{remaining.numerator * quantity.denominator, remaining.denominator * quantity.numerator};
  return Money::from_text(amount).times(share).to_plain_text();
}

QString remaining_line_amount(const QString& amount, long long quantity, long long remaining) {
  return remaining_line_amount(amount, Rate{quantity, 1}, Rate{remaining, 1});
}

namespace {

TakeBackResult take_back_line_once(db::Connection& conn, const TakeBack& request, QString* error,
                                   db::Witness* witness, TakeBackResult* meant, std::optional<BillLines>* lines) {
  const std::optional<long long> line_id = integer_key(request.line_id);
  if (!line_id) {
    set_error(error, "账单明细编号无效");
    return TakeBackResult::Failed;
  }
  const auto failed = [&] {
    set_error(error, conn.last_error());
    return TakeBackResult::Failed;
  };
  const auto gone_or_failed = [&](db::Outcome o) {
    return o == db::Outcome::Refused ? TakeBackResult::LineGone : failed();
  };
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed();
  // Only the COMMIT can leave the outcome open; then the line as it must now read tells.
  const auto commit = [&](TakeBackResult done, const QString& left, const QString& left_amount) {
    std::optional<BillLines> after;
    if (lines && !(after = read_bill_lines(conn, request.serial))) return failed();
    if (transaction.commit()) {
      if (lines) *lines = std::move(after);
      return done;
    }
    failed();
    if (!conn.outcome_unknown()) return TakeBackResult::Failed;
    *meant = done;
    *witness = [id = *line_id, left, left_amount](db::Connection& c) -> std::optional<bool> {
      const auto r = c.query("select 数量,单价 from 酒水账单 where id=?", {id});
      if (!r) return std::nullopt;
      if (left.isEmpty()) return r->empty();
      return !r->empty() && r->first("数量") == left && r->first("单价") == left_amount;
    };
    return TakeBackResult::Unknown;
  };
  const auto line = conn.query("select 数量,单价,商品编号,锅底编号,出库 from 酒水账单 where id=? and 流水=? for update",
                               {*line_id, request.serial});
  if (!line) return failed();
  if (line->empty()) return TakeBackResult::LineGone;
  const QString goods_id = line->first("商品编号");
  const QString quantity = line->first("数量");
  const QString amount = line->first("单价");

  if (goods_id.isEmpty()) {
    const db::Outcome removed = conn.run_guarded("delete from 酒水账单 where id=?", {*line_id});
    if (removed != db::Outcome::Done) return gone_or_failed(removed);
    if (request.second_consumption &&
        !conn.run("delete from 二消表 where 自动编号=? and 锅底编号=? order by id desc limit 1",
                  {request.serial, key_or_null(line->first("锅底编号"))}))
      return failed();
    return commit(TakeBackResult::Removed, {}, {});
  }

  const long long n = request.count;
  const db::Value pending_goods = key_or_null(goods_id);
  if (n == 0) {
    // Nothing taken back: the line keeps its quantity and its stock, priced at its goods' price
    // now. Goods deleted since leave nothing to price it at: it keeps what it costs.
    const auto goods = conn.query("select 价格 from 商品 where id=?", {goods_id});
    if (!goods) return failed();
    const QString priced =
        goods->empty() ? amount
                       : Money::from_text(goods->first("价格")).times(Rate::from_text(quantity)).to_plain_text();
    const db::Outcome repriced =
        conn.run_guarded("update 酒水账单 set 单价=? where id=? and 数量=?", {priced, *line_id, quantity});
    if (repriced != db::Outcome::Done) return gone_or_failed(repriced);
    if (request.second_consumption &&
        !conn.run("update 二消表 set 单价=? where 自动编号=? and 编号=? and 数量=? and 单价=? order by id desc limit 1",
                  {priced, request.serial, pending_goods, quantity, amount}))
      return failed();
    return commit(TakeBackResult::Reduced, quantity, priced);
  }

  const Rate q = Rate::from_text(quantity);
  // n compared with q = num/den, without rounding
  const __int128 taken = static_cast<__int128>(n) * q.denominator;
  if (taken > q.numerator) return TakeBackResult::TooMany;
  const bool whole_line = taken == q.numerator;
  QString remaining, rest_amount;

  if (whole_line) {
    const db::Outcome removed = conn.run_guarded("delete from 酒水账单 where id=?", {*line_id});
    if (removed != db::Outcome::Done) return gone_or_failed(removed);
    if (request.second_consumption &&
        !conn.run("delete from 二消表 where 自动编号=? and 编号=? and 数量=? and 单价=? order by id desc limit 1",
                  {request.serial, pending_goods, quantity, amount}))
      return failed();
  } else {
    const Rate rest{q.numerator - n * q.denominator, q.denominator};
    remaining = quantity_text(rest);
    rest_amount = remaining_line_amount(amount, q, rest);
    const db::Outcome reduced = conn.run_guarded("update 酒水账单 set 数量=?,单价=? where id=? and 数量=?",
                                                 {remaining, rest_amount, *line_id, quantity});
    if (reduced != db::Outcome::Done) return gone_or_failed(reduced);
    if (request.second_consumption &&
        !conn.run("update 二消表 set 数量=?,单价=? where 自动编号=? and 编号=? and 数量=? and 单价=? "
                  "order by id desc limit 1",
                  {remaining, rest_amount, request.serial, pending_goods, quantity, amount}))
      return failed();
  }
  if (line_took_stock(line->first("出库"), request.keep_stock) && !return_stock(conn, goods_id, QString::number(n)))
    return failed();
  return whole_line ? commit(TakeBackResult::Removed, {}, {}) : commit(TakeBackResult::Reduced, remaining, rest_amount);
}

}  // namespace

TakeBackResult take_back_line(db::Connection& conn, const TakeBack& request, QString* error,
                              std::optional<BillLines>* lines) {
  db::Witness witness;
  TakeBackResult meant = TakeBackResult::Failed;
  const TakeBackResult result = db::retry_conflicts(
      conn, [&] { return take_back_line_once(conn, request, error, &witness, &meant, lines); });
  if (result != TakeBackResult::Unknown) return result;
  switch (db::resolve_unknown(conn, witness)) {
    case db::Outcome::Done: return meant;
    case db::Outcome::Unknown: return TakeBackResult::Unknown;
    default: return TakeBackResult::Failed;
  }
}

namespace {

// Cancels the serial's order. An abandoned order is cancelled only while nothing holds its serial:
// no bill, no table, no reservation (locking reads, so an opening or a new reservation waits
// for this or is seen).
CancelResult cancel_order_once(db::Connection& conn, const QString& serial, bool keep_stock, bool only_abandoned,
                               QString* error, int* lines_cancelled = nullptr) {
  const auto failed = [&] {
    set_error(error, conn.last_error());
    return CancelResult::Failed;
  };
  db::Transaction transaction(conn);
  if (!transaction.ok()) return failed();
  const auto bills = conn.query(only_abandoned ? "select count(*) as n from 账单 where 流水=? for update"
                                               : "select count(*) as n from 账单 where 流水=?",
                                {serial});
  if (!bills) return failed();
  if (bills->first("n").toLongLong() > 0) return CancelResult::BillExists;
  if (only_abandoned) {
    const auto tables = conn.query("select 编号 from 桌台 where 流水=? for update", {serial});
    if (!tables) return failed();
    const auto reserved = conn.query("select 终端 from 流水预留 where 流水=? for update", {serial});
    if (!reserved) return failed();
    if (!tables->empty() || !reserved->empty()) return CancelResult::BillExists;
  }
  const auto lines = conn.query("select 数量,商品编号,出库 from 酒水账单 where 流水=? for update", {serial});
  if (!lines) return failed();
  for (const db::Row& line : lines->rows)
    if (line_took_stock(line["出库"], keep_stock) &&
        !return_stock(conn, line["商品编号"], quantity_text(Rate::from_text(line["数量"]))))
      return failed();
  if (!conn.run("delete from 酒水账单 where 流水=?", {serial})) return failed();
  if (!conn.run("delete from 二消表 where 自动编号=?", {serial})) return failed();
  // The order is left: its serial needs no reservation any more.
  if (!conn.run("delete from 流水预留 where 流水=? and 终端=?", {serial, conn.alive_lock()})) return failed();
  if (!transaction.commit()) return failed();
  if (lines_cancelled) *lines_cancelled = lines->size();
  return CancelResult::Cancelled;
}

// Lines of an order nobody can finish any more: no bill, no table and no reservation holds their
// serial. The serials are time texts, so the range keeps to recent orders on the index.
const QString kAbandonedLines = QStringLiteral(
    " from 酒水账单 l where l.流水 >= ? and not exists (select 1 from 账单 b where b.流水=l.流水)"
    " and not exists (select 1 from 桌台 t where t.流水=l.流水)"
    " and not exists (select 1 from 流水预留 r where r.流水=l.流水)");

// Orders older than this are left alone: their stock may have been counted and set by hand since.
constexpr int kRecoveryDays = 7;
// A server that restarted dropped every terminal's alive lock; a live terminal takes its lock
// again when it next reaches the server. Until the server has run this long, a reservation made
// before its start is not taken for a dead terminal's.
constexpr int kReconnectGraceSeconds = 300;

QString oldest_recovered_serial(const QDateTime& now) { return now.addDays(-kRecoveryDays).toString("yyyyMMdd"); }

}  // namespace

CancelResult cancel_order(db::Connection& conn, const QString& serial, bool keep_stock, QString* error) {
  return db::retry_conflicts(conn, [&] { return cancel_order_once(conn, serial, keep_stock, false, error); });
}

std::optional<int> release_dead_reservations(db::Connection& conn, QString* error) {
  const auto failed = [&]() -> std::optional<int> {
    set_error(error, conn.last_error());
    return std::nullopt;
  };
  const auto uptime =
      conn.query("select variable_value as up from information_schema.global_status where variable_name='UPTIME'");
  if (!uptime || !mark_server_run(conn)) return failed();
  const long long up = uptime->first("up").toLongLong();
  // Dead: its terminal's lock is free, and either the terminal held it in this run of the server
  // (it reserved or came back since the start, and has ended since) or every live terminal has
  // had time to take its lock again after a restart.
  const auto dead = conn.query_texts("select 流水,终端 from 流水预留 where is_used_lock(终端) is null and (启动=" +
                                         kCurrentServerRun + " or ? >= ?)",
                                     {up, kReconnectGraceSeconds}, {"流水", "终端"});
  if (!dead) return failed();
  int released = 0;
  for (const QStringList& r : *dead) {
    if (!conn.run("delete from 流水预留 where 流水=? and 终端=? and is_used_lock(终端) is null", {r[0], r[1]}))
      return failed();
    released += static_cast<int>(conn.affected_rows());
  }
  // A reservation left behind after its bill was written holds nothing. Deleted one by one by its
  // key: a join would lock the bills' index for terminals opening tables meanwhile.
  const auto billed =
      conn.query_texts("select r.流水 from 流水预留 r join 账单 b on b.流水=r.流水", {}, {"流水"});
  if (!billed) return failed();
  for (const QStringList& r : *billed) {
    if (!conn.run("delete from 流水预留 where 流水=?", {r[0]})) return failed();
    released += static_cast<int>(conn.affected_rows());
  }
  return released;
}

std::optional<long long> count_abandoned_lines(db::Connection& conn, const QDateTime& now) {
  const auto r = conn.query("select count(*) as n" + kAbandonedLines, {oldest_recovered_serial(now)});
  if (!r) return std::nullopt;
  return r->first("n").toLongLong();
}

std::optional<RecoveredOrders> recover_abandoned_orders(db::Connection& conn, const QDateTime& now, QString* error) {
  if (!release_dead_reservations(conn, error)) return std::nullopt;
  const auto failed = [&]() -> std::optional<RecoveredOrders> {
    set_error(error, conn.last_error());
    return std::nullopt;
  };
  // Decides only for lines written before lines recorded whether their goods left stock.
  const auto setting = conn.query("select 无限库存 from 设置 where id=1");
  if (!setting) return failed();
  const bool keep_stock = setting->first("无限库存") == "否";
  const auto serials =
      conn.query_texts("select distinct l.流水 as s" + kAbandonedLines, {oldest_recovered_serial(now)}, {"s"});
  if (!serials) return failed();
  RecoveredOrders recovered;
  for (const QStringList& row : *serials) {
    int lines = 0;
    const CancelResult r =
        db::retry_conflicts(conn, [&] { return cancel_order_once(conn, row.front(), keep_stock, true, error, &lines); });
    if (r == CancelResult::Failed) return std::nullopt;
    if (r != CancelResult::Cancelled) continue;
    ++recovered.orders;
    recovered.lines += lines;
  }
  return recovered;
}

bool discard_pending_lines(db::Connection& conn, const QString& serial, QString* error) {
  if (conn.run("delete from 二消表 where 自动编号=?", {serial})) return true;
  set_error(error, conn.last_error());
  return false;
}

namespace {
// Only the columns the order window lists: a goods row also holds its picture, and the list is
// read at every opening, category click and keystroke of the initials search.
const QString kOfferedGoods = QStringLiteral("select id,名称,数量,价格 from `商品` ");
OfferedGoods read_offered_goods(db::Connection& conn, const QString& where, const db::Values& values = {}) {
  return conn.query_texts(kOfferedGoods + where, values, {"id", "名称", "数量", "价格"});
}
}  // namespace

OfferedGoods offered_goods(db::Connection& conn) { return read_offered_goods(conn, "WHERE `状态` = '0' "); }

OfferedGoods offered_goods_of_category(db::Connection& conn, const QString& category) {
  return read_offered_goods(conn, "where 商品类型=? AND `状态` = '0' ", {category});
}

OfferedGoods offered_goods_by_pinyin(db::Connection& conn, const QString& initials) {
  // No goods' initials hold characters outside GBK: nothing matches, and the server could not compare them.
  if (!gbk::holds(initials)) return std::vector<QStringList>{};
  return read_offered_goods(conn, "WHERE 拼音 like ? AND `状态` = '0' ", {db::Value::like("%", initials, "%")});
}
