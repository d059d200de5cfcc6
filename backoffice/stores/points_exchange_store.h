#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/database/db.h"

namespace members {

// A goods item that can be redeemed (商品 with 状态 "1"); the picture as stored, empty without one.
struct RewardGoods {
  std::int64_t id = 0;
  QString name;
  QByteArray picture;
};
std::optional<std::vector<RewardGoods>> load_reward_goods(db::Connection& conn);

// What the window shows of one goods item when it is clicked.
struct RewardGoodsDetail {
  QString name;
  QString points;  // the cost in points, as stored
  QString stock;   // 数量 as a plain number text
};
// nullopt when the read failed or the item is gone.
std::optional<RewardGoodsDetail> load_reward_goods_detail(db::Connection& conn, std::int64_t id);

// One redemption as the window asks for it: the cost is the one it showed for the goods.
struct Redemption {
  std::int64_t member_id = 0;
  std::int64_t goods_id = 0;
  QString goods_name;
  QString cost;
  QDateTime at;
  // The shop keeps stock (无限库存 is "否"): the last item cannot be handed out twice.
  bool keep_stock = false;
};

enum class RedeemResult {
  Done,
  TooFewPoints,  // the member's points (as stored now) are below the cost
  OutOfStock,    // the shop keeps stock and none of the goods is left
  BadCost,       // the cost is negative or no figure
  Refused,       // the member is gone, or the goods were withdrawn or repriced meanwhile
  Failed,        // the server refused, or the connection died first; `error` says why
  Unknown,       // the COMMIT went unanswered and reading the exchange back failed too
};
struct RedeemOutcome {
  RedeemResult result = RedeemResult::Failed;
  QString remaining;  // the member's points after the redemption, a plain number text
  QString error;
};

// Takes the cost from the member's points (checked against the stored points in the same
// statement), records the redemption under the member's stored card number and name, and lowers
// the goods' stock by one (only while one is left, when the shop keeps stock), all in one
// transaction: either all of it is written or nothing.
RedeemOutcome redeem_points(db::Connection& conn, const Redemption& redemption);

// The redemptions of one card (read by the index on 卡号) and all of them.
inline const QString kCardRedemptionsQuery =
    QStringLiteral("SELECT id,卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,详细时间 FROM `兑换记录` WHERE `卡号` = ?");
inline const QString kAllRedemptionsQuery =
    QStringLiteral("select id,卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,详细时间 from 兑换记录");
// Those in the named columns (of the queries'); nullopt when the read failed.
std::optional<db::TextTable> read_card_redemptions(db::Connection& conn, const QString& card_number,
                                                   const QStringList& columns);
std::optional<db::TextTable> read_all_redemptions(db::Connection& conn, const QStringList& columns);

}  // namespace members
