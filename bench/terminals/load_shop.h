#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/database/db.h"
#include "money.h"

// The shop a load run works on, and the checks of what must hold in its database whatever the
// terminals did. Tables whose names start with "后" are served paying after the meal, those
// starting with "先" paying first; a party moves only within its own kind.
namespace load {

struct ShopShape {
  int tables = 12;
  int goods = 6;
  int members = 5;
  double goods_stock = 200;    // start stock of every goods with kept stock
  double reward_stock = 10;    // start stock of each points reward
  int start_points = 60;       // every member's points at the start
  QString reward_cost = "30";  // points a reward costs
};

struct SeededGoods {
  std::int64_t id = 0;
  QString name;
  QString price;
  double start_stock = 0;
  bool reward = false;  // redeemed for points, never ordered
};

struct Shop {
  ShopShape shape;
  std::vector<std::int64_t> pay_later_tables, pay_first_tables;
  std::vector<SeededGoods> goods;
  std::vector<std::int64_t> members;
};

inline const QString kPayLaterPrefix = QStringLiteral("后");
inline const QString kPayFirstPrefix = QStringLiteral("先");

// Creates the tables, goods and members in a database that holds the shipped schema.
bool seed_shop(db::Connection& conn, const ShopShape& shape, Shop* shop, QString* error);

// The member who pays a bill: fixed by the serial, so the points can be checked from the
// database alone. 0 for a bill paid without a member.
std::int64_t member_of_serial(const Shop& shop, const QString& serial);

// What the terminals report they did: counts of operations done, and of those whose outcome is
// unknown (the connection died with the operation in flight: the server may or may not have
// committed it). An operation that failed otherwise wrote nothing.
struct DoneCounts {
  std::int64_t bills_opened = 0;        // open_table and paying first
  std::int64_t bills_settled = 0;       // both kinds of collect
  std::int64_t second_payments = 0;
  std::int64_t tables_cleared = 0;
  std::int64_t redemptions = 0;
  std::int64_t handovers = 0;
  // Operations of each kind whose outcome stayed unknown (a lost answer to a COMMIT that could
  // not be read back): they may or may not be in the database. A failure is known to have
  // written nothing and counts nowhere.
  std::int64_t open_unknown = 0, settle_unknown = 0, second_unknown = 0, clear_unknown = 0, redeem_unknown = 0,
               handover_unknown = 0;
};

struct InvariantResult {
  explicit InvariantResult(QString n = {}, bool h = true, QStringList f = {})
      : name(std::move(n)), held(h), faults(std::move(f)) {}
  QString name;
  bool held = true;
  QStringList faults;  // the first few, when it did not hold
};

// Every check, each by name. A read failure is reported as a check that did not hold.
std::vector<InvariantResult> check_invariants(db::Connection& conn, const Shop& shop, const DoneCounts& done);

// Order lines nothing holds: their serial has no bill, no table holds it and no terminal whose
// alive lock is held reserves it. Their goods are out of stock for no bill until recovery.
struct AbandonedLine {
  QString serial;
  QString goods_id;
  double quantity = 0;
  bool took_stock = true;  // the line's goods left stock
};
std::optional<std::vector<AbandonedLine>> abandoned_lines(db::Connection& conn);
// The check that none are left (after the recovery a start or a hand-over runs).
InvariantResult check_no_abandoned_lines(db::Connection& conn);

}  // namespace load
