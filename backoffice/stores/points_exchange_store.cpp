/*
 * Loads the goods that can be bought with points and carries out a redemption. One transaction
 * takes the points from the member, writes an exchange record and lowers the goods' count.
 * redeem_points runs the attempt through db::retry_conflicts, and when an answer was lost it
 * decides the result by looking for the record's row. Past redemptions are read through fixed
 * queries.
 */
#include "backoffice/stores/points_exchange_store.h"

#include <QRegularExpression>

#include "core/database/row_witness.h"
#include "helpers.h"
#include "money.h"

namespace members {

namespace {

// Points are kept with two decimals, like money. A cost of 0 (or none) gives the goods away; a
// negative one would add points, and text that is no figure has no cost at all.
std::optional<Money> cost_points(const QString& text) {
  // Accepts an optional sign, whole digits and an optional fraction, with spaces around them, or
  // blank text: " 12.50 " and "" match, while "1e3", "12." and "1,000" do not.
  static const QRegularExpression figure(R"(^\s*([+-]?\d+(\.\d+)?)?\s*$)");
  if (!figure.match(text).hasMatch()) return std::nullopt;
  const Money cost = Money::from_text(text);
  // "-3" passes the pattern but is refused here.
  if (cost < Money()) return std::nullopt;
  return cost;
}

RedeemOutcome failed(db::Connection& conn) { return {RedeemResult::Failed, {}, conn.last_error()}; }

}  // namespace

std::optional<std::vector<RewardGoods>> load_reward_goods(db::Connection& conn) {
  // Pictures travel as hex text: the connection hands every value over as UTF-8 text.
  const auto rows = conn.query("SELECT id, 名称, hex(图片) as 图片 FROM `商品` WHERE `状态` = '1'");
  if (!rows) return std::nullopt;
  std::vector<RewardGoods> goods;
  for (const db::Row& row : rows->rows)
    goods.push_back({row["id"].toLongLong(), row["名称"], QByteArray::fromHex(row["图片"].toLatin1())});
  return goods;
}

std::optional<RewardGoodsDetail> load_reward_goods_detail(db::Connection& conn, std::int64_t id) {
  const auto rows = conn.query("SELECT 名称, 积分, 数量 FROM `商品` WHERE `id` = ?", {db::Value::integer(id)});
  // A missing id and a failed read both give nullopt.
  if (!rows || rows->empty()) return std::nullopt;
  const db::Row& row = rows->rows.front();
  // 数量 is written with up to thirteen significant digits and no trailing zeros, so a stored 5.00
  // shows as 5.
  return RewardGoodsDetail{row["名称"], row["积分"], QString::number(row["数量"].toDouble(), 'g', 13)};
}

namespace {

RedeemOutcome redeem_points_once(db::Connection& conn, const Redemption& r, std::uint64_t* record) {
  const std::optional<Money> cost = cost_points(r.cost);
  if (!cost) return {RedeemResult::BadCost, {}, {}};
  // The checked cost in plain text is bound three times and cast to decimal(20,2) in SQL, so the
  // test and both changes use one two-decimal value.
  const QString points = cost->to_plain_text();
  const db::Value member = db::Value::integer(r.member_id);
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  // The condition 消费积分>=cost makes the balance check and the deduction a single statement, so two
  // terminals cannot both spend the same points.
  switch (conn.run_guarded("update 会员 set 消费积分=消费积分-cast(? as decimal(20,2)), 已兑积分=已兑积分+cast(? as decimal(20,2)) "
                           "where id=? and 消费积分>=cast(? as decimal(20,2))",
                           {points, points, member, points})) {
    case db::Outcome::Done: break;
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn);
    case db::Outcome::Refused: {
      // When the update was refused, the member is read again. A missing member gives Refused; a
      // member who is still there gives TooFewPoints.
      const auto left = conn.query("select 消费积分 from 会员 where id=?", {member});
      if (!left) return failed(conn);
      return {left->empty() ? RedeemResult::Refused : RedeemResult::TooFewPoints, {}, {}};
    }
  }
  const auto holder = conn.query("select 卡号, 姓名, 消费积分 from 会员 where id=?", {member});
  if (!holder || holder->empty()) return failed(conn);
  const db::Row& row = holder->rows.front();
  // The balance is read after the deduction and normalised through Money; the record stores it
  // that way but stores the cost text as the redemption gave it.
  const QString remaining = Money::from_text(row["消费积分"]).to_plain_text();
  if (!conn.run("insert into 兑换记录 set `卡号`=?,`姓名`=?,`消费积分`=?,`剩余积分`=?,`时间`=?,`详细时间`=?,"
                "`商品名称`=?,`兑换数量`='1'",
                {row["卡号"], row["姓名"], r.cost, remaining, format_local_time(2, r.at), format_local_time(0, r.at),
                 r.goods_name}))
    return failed(conn);
  *record = conn.insert_id();
  // The goods must still be on offer and priced at exactly the redemption's cost text, or the
  // update is refused. The stock test is added only with keep_stock; without it the count is
  // lowered whatever it is.
  switch (conn.run_guarded(QString("update 商品 set 数量=数量-1 where id=? and 状态='1' and ifnull(积分,'')=?") +
                               (r.keep_stock ? " and 数量>=1" : ""),
                           {db::Value::integer(r.goods_id), r.cost})) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: {
      if (!r.keep_stock) return {RedeemResult::Refused, {}, {}};
      // The same condition without the stock test: a row found means only the stock was short
      // (OutOfStock), and none means the goods were withdrawn or repriced (Refused).
      const auto goods = conn.query("select 数量 from 商品 where id=? and 状态='1' and ifnull(积分,'')=?",
                                    {db::Value::integer(r.goods_id), r.cost});
      if (!goods) return failed(conn);
      return {goods->empty() ? RedeemResult::Refused : RedeemResult::OutOfStock, {}, {}};
    }
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn);
  }
  // A failed commit keeps the remaining balance, so redeem_points can report it if the record
  // later shows that the commit went through.
  if (!tx.commit()) return {db::failure<RedeemResult>(conn), remaining, conn.last_error()};
  return {RedeemResult::Done, remaining, {}};
}

}  // namespace

RedeemOutcome redeem_points(db::Connection& conn, const Redemption& r) {
  std::uint64_t record = 0;
  // record is captured by reference, so after any retries it holds the last attempt's record id.
  RedeemOutcome outcome = db::retry_conflicts(conn, [&] { return redeem_points_once(conn, r, &record); });
  if (outcome.result != RedeemResult::Unknown) return outcome;
  // The exchange record of this redemption exists only when its transaction was committed.
  switch (db::resolve_unknown(conn, db::row_inserted("兑换记录", record, "`商品名称`=?", {r.goods_name}))) {
    // The record exists: the redemption is done, with the balance that attempt computed.
    case db::Outcome::Done: return {RedeemResult::Done, outcome.remaining, {}};
    case db::Outcome::Unknown: return outcome;
    // Surely not committed: told as Failed, with the attempt's error.
    default: return {RedeemResult::Failed, {}, outcome.error};
  }
}

std::optional<db::TextTable> read_card_redemptions(db::Connection& conn, const QString& card_number,
                                                   const QStringList& columns) {
  // The card number is the query's only bound value; columns picks which columns go into the
  // table.
  return conn.query_table(kCardRedemptionsQuery, {card_number}, columns);
}

std::optional<db::TextTable> read_all_redemptions(db::Connection& conn, const QStringList& columns) {
  return conn.query_table(kAllRedemptionsQuery, {}, columns);
}

}  // namespace members
