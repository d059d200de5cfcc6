/*
 * Seeds the shop a load run works on, then checks its database against what must hold whatever the
 * terminals did. seed_shop writes the tables, goods and members and records their ids in a Shop.
 * check_invariants reads every table it needs once, builds per-serial maps of bills, holding
 * tables and shift rows, and runs each check over them; each check yields an InvariantResult whose
 * fault texts are capped by fault(). The stock check and abandoned_lines share kLineHeld, one
 * query taking the lines it matches and the other the rest, so the two split the order lines
 * between them.
 */
#include "load_shop.h"

#include <QHash>
#include <QSet>

#include <map>

#include "paid_bill_load.h"

namespace load {

namespace {

// At most this many fault texts are listed per check.
constexpr int kFaultsShown = 5;

// Every fault turns held false, but the text is kept only while fewer than kFaultsShown are
// stored: from the sixth fault on, the check still fails and nothing more is listed.
void fault(InvariantResult& r, const QString& text) {
  r.held = false;
  if (r.faults.size() < kFaultsShown) r.faults << text;
}

// The table kind is read from the name alone, so it depends on seed_shop's naming: 先01 is
// pay-first and 后01 is pay-later.
bool pay_first_table(const QString& name) { return name.startsWith(kPayFirstPrefix); }

// The run's shop keeps stock from its start, so a line without the mark took it.
bool took_stock(const db::Row& line) { return line["出库"] != "0"; }

// A count of the database against what the terminals did: exactly the done ones, and at most
// the ones whose outcome stayed unknown more. A failed one wrote nothing.
void compare_count(InvariantResult& r, const QString& what, std::int64_t in_db, std::int64_t done,
                   std::int64_t unknown) {
  // Example: 10 bills done and 2 left unknown allow 10 to 12 bills in the database; 9 or 13 is a
  // fault.
  if (in_db < done || in_db > done + unknown)
    fault(r, QString("%1: %2 in the database, %3 done, %4 unknown").arg(what).arg(in_db).arg(done).arg(unknown));
}

// The stock check: what is in stock, taken by lines something holds (a bill, a table, a live
// reservation), taken by abandoned lines and redeemed is the start stock. A line counts only what
// it took: the stock setting may have been switched since. Abandoned lines are named, not taken
// for sold.
InvariantResult check_stock(const Shop& shop, const db::Result& goods, const db::Result& held_lines,
                            const std::vector<AbandonedLine>& abandoned, const db::Result& redeemed) {
  InvariantResult stock{"stock plus the goods held and abandoned order lines took from it and redeemed equals the start stock, never below 0"};
  QHash<QString, double> on_lines, left;
  // Only lines whose 出库 mark says they took stock are summed, so a line written while stock was
  // not kept is never added back.
  for (const db::Row& l : held_lines.rows)
    if (took_stock(l)) on_lines[l["商品编号"]] += l["数量"].toDouble();
  for (const AbandonedLine& l : abandoned)
    if (l.took_stock) left[l.goods_id] += l.quantity;
  QHash<QString, double> redeemed_of;
  // Keyed by name because the redemption records carry the goods name, not its id.
  for (const db::Row& r : redeemed.rows) redeemed_of[r["商品名称"]] += 1;
  for (const SeededGoods& g : shop.goods) {
    // -1 stays when the goods row is missing from the read; both checks below then report it.
    double now = -1;
    for (const db::Row& row : goods.rows)
      if (row["id"].toLongLong() == g.id) now = row["数量"].toDouble();
    const QString id = QString::number(g.id);
    // value() yields 0 for goods that no line or record mentions, so untouched goods must still
    // sit at their start stock.
    const double used = on_lines.value(id) + left.value(id) + redeemed_of.value(g.name);
    // Stock below zero is a fault of its own, even when the sum balances.
    if (now < 0) fault(stock, QString("%1 has stock %2").arg(g.name).arg(now));
    if (now + used != g.start_stock)
      fault(stock, QString("%1: stock %2 + held lines %3 + abandoned %4 + redeemed %5 != %6")
                       .arg(g.name)
                       .arg(now)
                       .arg(on_lines.value(id))
                       .arg(left.value(id))
                       .arg(redeemed_of.value(g.name))
                       .arg(g.start_stock));
  }
  // One result per call, with a fault for each goods that failed either test, up to kFaultsShown.
  return stock;
}

// Whether something holds the serial of an order line.
const QString kLineHeld = QStringLiteral(
    "(exists (select 1 from 账单 b where b.流水=l.流水) or exists (select 1 from 桌台 t where t.流水=l.流水)"
    " or exists (select 1 from 流水预留 r where r.流水=l.流水 and is_used_lock(r.终端) is not null))");

}  // namespace

// Appends to the vectors in shop rather than clearing them. Each id is read with insert_id right
// after its insert, so nothing may run on conn in between. The first failing statement ends the
// seeding and copies the connection's error into error when one is given.
bool seed_shop(db::Connection& conn, const ShopShape& shape, Shop* shop, QString* error) {
  shop->shape = shape;
  const auto fail = [&] {
    if (error) *error = conn.last_error();
    return false;
  };
  // The one area every table insert below names.
  if (!conn.run("insert into 桌台分类 (分类) values ('一区')")) return fail();
  // The terminals keep stock; so does the shop, for what it gives back on its own.
  if (!conn.run("update 设置 set 无限库存='否' where id=1")) return fail();
  // Kinds alternate: even i gives a pay-later table, odd i a pay-first one, both numbered i / 2 +
  // 1 in two digits, so 12 tables give 后01, 先01, 后02, 先02 and so on up to 后06, 先06.
  for (int i = 0; i < shape.tables; ++i) {
    const bool first = i % 2 == 1;
    const QString name = (first ? kPayFirstPrefix : kPayLaterPrefix) + QString("%1").arg(i / 2 + 1, 2, 10, QChar('0'));
    if (!conn.run("insert into 桌台 (桌号,区位) values (?,'一区')", {name})) return fail();
    (first ? shop->pay_first_tables : shop->pay_later_tables).push_back(static_cast<std::int64_t>(conn.insert_id()));
  }
  // Two rewards follow the ordinary goods. Terminals order only goods whose reward flag is false,
  // and redeem only the rewards.
  const int rewards = 2;
  for (int i = 0; i < shape.goods + rewards; ++i) {
    SeededGoods g;
    g.reward = i >= shape.goods;
    g.name = (g.reward ? "礼品" : "饮料") + QString::number(i + 1);
    // Prices differ per goods: i = 0 gives 3.05, i = 1 gives 4.75, i = 2 gives 5.45.
    g.price = QString("%1.%2").arg(3 + i).arg(i * 7 % 10) + "5";
    g.start_stock = g.reward ? shape.reward_stock : shape.goods_stock;
    // Rewards are stored with reward_cost and status 1, ordinary goods with 0 for both; the
    // product code SP1, SP2 and so on is unique by i.
    if (!conn.run("insert into 商品 (名称,价格,数量,拼音,单位,商品类型,库存报警,积分,状态,商品编码) "
                  "values (?,?,?,'yl','瓶','饮料','5',?,?,?)",
                  {g.name, g.price, QString::number(g.start_stock), g.reward ? shape.reward_cost : QString("0"),
                   g.reward ? QString("1") : QString("0"), QString("SP%1").arg(i + 1)}))
      return fail();
    g.id = static_cast<std::int64_t>(conn.insert_id());
    shop->goods.push_back(g);
  }
  // Each member starts with start_points, under card numbers K1000 upward.
  for (int i = 0; i < shape.members; ++i) {
    if (!conn.run("insert into 会员 (卡号,姓名,消费积分,注册时间) values (?,?,?,'2026-01-01')",
                  {QString("K%1").arg(1000 + i), QString("会员%1").arg(i + 1), QString::number(shape.start_points)}))
      return fail();
    shop->members.push_back(static_cast<std::int64_t>(conn.insert_id()));
  }
  return true;
}

// The serial read as a number, modulo the member count plus one, picks the payer: 0 means no
// member, n the n-th seeded member. With 5 members, serial 20 gives 20 % 6 = 2, the second member;
// serial 18 gives 0, no member. A serial that is not a number reads as 0 and pays without one.
std::int64_t member_of_serial(const Shop& shop, const QString& serial) {
  const std::int64_t n = serial.toLongLong() % static_cast<std::int64_t>(shop.members.size() + 1);
  return n == 0 ? 0 : shop.members[static_cast<size_t>(n - 1)];
}

// Every table is read once up front. If any read fails, a single broken result carries the
// connection's last error and no check runs.
std::vector<InvariantResult> check_invariants(db::Connection& conn, const Shop& shop, const DoneCounts& done) {
  std::vector<InvariantResult> out;
  const auto tables = conn.query("select 编号,桌号,状态,流水 from 桌台");
  const auto bills = conn.query("select 流水,桌号,结算,现金消费,自定义押金 from 账单");
  const auto shift = conn.query("select 流水,消费类型,收入,支出,交班状态 from 交班");
  const auto pending = conn.query("select 自动编号 from 二消表");
  const auto goods = conn.query("select id,名称,数量 from 商品");
  // Only lines something holds are read here; the lines nothing holds come from abandoned_lines,
  // so the stock check counts each line once.
  const auto lines = conn.query("select 商品编号,数量,出库 from 酒水账单 l where " + kLineHeld);
  const auto abandoned = abandoned_lines(conn);
  const auto members = conn.query("select id,卡号,消费积分,已兑积分,消费次数 from 会员");
  const auto redeemed = conn.query("select 卡号,商品名称,消费积分 from 兑换记录");
  const auto journal = conn.query("select 收入 from 日记账 where 摘要='交班现金'");
  if (!tables || !bills || !shift || !pending || !goods || !lines || !members || !redeemed || !journal || !abandoned) {
    InvariantResult r{"the database could be read"};
    fault(r, conn.last_error());
    return {r};
  }

  // Serial -> its bill rows; serial -> the tables holding it.
  QHash<QString, QList<const db::Row*>> bills_of;
  // The maps point at rows inside bills and tables, which live until the function returns.
  for (const db::Row& b : bills->rows) bills_of[b["流水"]] << &b;
  QHash<QString, QStringList> holders;
  for (const db::Row& t : tables->rows)
    if (!t["流水"].isEmpty()) holders[t["流水"]] << t["桌号"];

  // An open table is in either of the two running states. A closed table must hold no serial; an
  // open one must hold a serial with exactly one bill, settled already on a pay-first table and
  // not yet on a pay-later one.
  InvariantResult held{"every open table holds exactly one bill, every open bill one table"};
  for (const db::Row& t : tables->rows) {
    const QString state = t["状态"], serial = t["流水"], name = t["桌号"];
    const bool open = state == "使用中" || state == "超时了";
    if (!open) {
      if (!serial.isEmpty()) fault(held, name + " is " + state + " but holds " + serial);
      continue;
    }
    const auto& own = bills_of.value(serial);
    if (serial.isEmpty() || own.size() != 1) {
      fault(held, QString("%1 holds serial '%2' with %3 bills").arg(name, serial).arg(own.size()));
      continue;
    }
    const QString wanted = pay_first_table(name) ? "1" : "0";
    if (own.front()->operator[]("结算") != wanted)
      fault(held, name + " holds bill " + serial + " settled=" + own.front()->operator[]("结算"));
  }
  // Each held serial must belong to one table only, and each unsettled bill must be held by
  // exactly one table, so an unsettled bill that no table holds is a fault too.
  for (auto it = holders.constBegin(); it != holders.constEnd(); ++it)
    if (it.value().size() != 1) fault(held, it.key() + " held by " + it.value().join(','));
  for (const db::Row& b : bills->rows)
    if (b["结算"] == "0" && holders.value(b["流水"]).size() != 1)
      fault(held, "open bill " + b["流水"] + " held by " + QString::number(holders.value(b["流水"]).size()) + " tables");
  out.push_back(held);

  // Per serial: the shift rows of its collect and of its clearing.
  struct ShiftOfBill {
    int collected = 0, cleared = 0;
  };
  QHash<QString, ShiftOfBill> shift_of;
  std::map<std::int64_t, Money> earned;  // member -> points earned
  std::map<std::int64_t, int> visits;
  std::int64_t second_rows = 0;
  Money handed_over;
  // One pass over the shift rows gathers, per serial, its collect and clearing rows; per member,
  // points and visits; and overall, the second-payment count and the net of rows already handed
  // over.
  for (const db::Row& s : shift->rows) {
    const QString kind = s["消费类型"], serial = s["流水"];
    ShiftOfBill& of = shift_of[serial];
    // The same rule the terminals used to pick the payer, so points can be checked from the
    // database alone.
    const std::int64_t member = member_of_serial(shop, serial);
    // A handed-over row adds its income less its expense; the journal check compares this sum with
    // the hand-over journal rows.
    if (s["交班状态"] == "1") handed_over += Money::from_text(s["收入"]) - Money::from_text(s["支出"]);
    if (kind == "消费金额") {
      ++of.collected;
      const auto& own = bills_of.value(serial);
      const bool first = !own.isEmpty() && pay_first_table(own.front()->operator[]("桌号"));
      // Paying first, the deposit is collected but earns no points.
      Money points = Money::from_text(s["收入"]);
      // Example: a pay-first collect of 85.50 on a bill with a 20.00 deposit earns 65.50 points; a
      // pay-later collect earns its whole income.
      if (first) points -= Money::from_text(own.front()->operator[]("自定义押金"));
      // Each collect or second payment made with a member counts one visit for that member.
      if (member) earned[member] += points, ++visits[member];
    } else if (kind == "二次消费金额") {
      ++second_rows;
      if (member) earned[member] += Money::from_text(s["收入"]), ++visits[member];
    } else if (kind == "返还押金") {
      ++of.cleared;
    }
  }

  // A serial carried by several bills is reported once and then skipped, because its shift rows
  // cannot be matched to a single bill.
  InvariantResult once{"no bill settled twice, and each settled bill has exactly its shift rows"};
  std::int64_t settled = 0, cleared = 0;
  for (auto it = bills_of.constBegin(); it != bills_of.constEnd(); ++it) {
    if (it.value().size() != 1) {
      fault(once, QString("%1 bills carry serial %2").arg(it.value().size()).arg(it.key()));
      continue;
    }
    const db::Row& b = *it.value().front();
    const ShiftOfBill of = shift_of.value(it.key());
    const bool is_settled = b["结算"] == "1";
    settled += is_settled;
    cleared += of.cleared;
    // A settled bill needs exactly one collect row, an unsettled one none.
    if (of.collected != (is_settled ? 1 : 0))
      fault(once, QString("bill %1 (settled=%2) has %3 collect rows").arg(it.key(), b["结算"]).arg(of.collected));
    const bool freed = holders.value(it.key()).isEmpty();
    // One clearing row at most, allowed only on a pay-first bill whose serial no table holds any
    // more.
    if (of.cleared > 1 || (of.cleared == 1 && (!pay_first_table(b["桌号"]) || !freed)))
      fault(once, QString("bill %1 has %2 clearing rows").arg(it.key()).arg(of.cleared));
  }
  // shift_of also holds serials that have only second-payment rows, so only collect or clearing
  // rows without a bill are faults.
  for (auto it = shift_of.constBegin(); it != shift_of.constEnd(); ++it)
    if (!bills_of.contains(it.key()) && (it.value().collected || it.value().cleared))
      fault(once, "shift rows for serial " + it.key() + " without a bill");
  out.push_back(once);
  out.push_back(check_bill_takings(*bills, *shift));

  InvariantResult counted{"the database holds exactly what the terminals did (refusals wrote nothing)"};
  // Each database count must lie within done to done plus unknown. Settled and cleared come from
  // the pass above; the rest are row counts of the reads.
  compare_count(counted, "bills", bills->size(), done.bills_opened, done.open_unknown);
  compare_count(counted, "settled bills", settled, done.bills_settled, done.settle_unknown);
  compare_count(counted, "second payments", second_rows, done.second_payments, done.second_unknown);
  compare_count(counted, "cleared tables", cleared, done.tables_cleared, done.clear_unknown);
  compare_count(counted, "redemptions", redeemed->size(), done.redemptions, done.redeem_unknown);
  compare_count(counted, "hand-overs", journal->size(), done.handovers, done.handover_unknown);
  out.push_back(counted);

  // Uses the held lines and the abandoned lines read at the top, so both come from the same
  // moment.
  out.push_back(check_stock(shop, *goods, *lines, *abandoned, *redeemed));

  InvariantResult pending_ok{"pending second-consumption lines only for open pay-first bills"};
  // Each pending row's serial must be held by exactly one pay-first table and carry exactly one
  // bill, already settled.
  for (const db::Row& p : pending->rows) {
    const QString serial = p["自动编号"];
    const auto& own = bills_of.value(serial);
    const QStringList by = holders.value(serial);
    if (by.size() != 1 || !pay_first_table(by.front()) || own.size() != 1 || own.front()->operator[]("结算") != "1")
      fault(pending_ok, "pending line of " + serial + " held by " + by.join(','));
  }
  out.push_back(pending_ok);

  InvariantResult points{"member points equal the points of his payments less his redemptions"};
  std::map<QString, Money> spent;  // card -> points redeemed
  // Points spent per card, summed from the redemption records.
  for (const db::Row& r : redeemed->rows) spent[r["卡号"]] += Money::from_text(r["消费积分"]);
  for (const db::Row& m : members->rows) {
    const std::int64_t id = m["id"].toLongLong();
    // Start points in cents plus points earned less points spent. Example: start 60, a collect
    // earning 65.50 and one redemption of 30 make 95.50.
    const Money want = Money::from_cents(shop.shape.start_points * 100LL) + earned[id] - spent[m["卡号"]];
    if (Money::from_text(m["消费积分"]) != want)
      fault(points, m["卡号"] + " has " + m["消费积分"] + ", payments less redemptions make " + want.to_text());
    // The member's redeemed total must equal the sum of his redemption records.
    if (Money::from_text(m["已兑积分"]) != spent[m["卡号"]])
      fault(points, m["卡号"] + " redeemed " + m["已兑积分"] + ", the records say " + spent[m["卡号"]].to_text());
    // Visits must equal the member's collect and second-payment rows.
    if (m["消费次数"].toInt() != visits[id])
      fault(points, m["卡号"] + QString(" has %1 visits, %2 payments").arg(m["消费次数"]).arg(visits[id]));
  }
  out.push_back(points);

  InvariantResult journal_ok{"the hand-overs booked exactly the shift rows they closed"};
  Money booked;
  for (const db::Row& j : journal->rows) booked += Money::from_text(j["收入"]);
  // The hand-over journal must book exactly the net of the shift rows marked handed over, no more
  // and no less.
  if (booked != handed_over)
    fault(journal_ok, "journal " + booked.to_text() + " against handed-over rows " + handed_over.to_text());
  out.push_back(journal_ok);
  return out;
}

// Selects every line kLineHeld does not match: its serial has no bill, no table holds it, and no
// reservation has a terminal whose named lock is in use. Returns std::nullopt on a failed read, so
// callers can tell it from an empty result.
std::optional<std::vector<AbandonedLine>> abandoned_lines(db::Connection& conn) {
  const auto rows = conn.query("select 流水,商品编号,数量,出库 from 酒水账单 l where not " + kLineHeld);
  if (!rows) return std::nullopt;
  std::vector<AbandonedLine> out;
  for (const db::Row& r : rows->rows) out.push_back({r["流水"], r["商品编号"], r["数量"].toDouble(), took_stock(r)});
  return out;
}

// Run after a recovery, as finish_with_recovery does: every line still found is a fault, and the
// first kFaultsShown are listed.
InvariantResult check_no_abandoned_lines(db::Connection& conn) {
  InvariantResult r{"no abandoned order lines (goods out of stock for no bill)"};
  const auto lines = abandoned_lines(conn);
  if (!lines) {
    fault(r, conn.last_error());
    return r;
  }
  for (const AbandonedLine& l : *lines)
    fault(r, QString("serial %1: %2 of goods %3").arg(l.serial).arg(l.quantity).arg(l.goods_id));
  return r;
}

}  // namespace load
