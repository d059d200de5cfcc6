// The cost of a checkout collect against the bare statements of the same transaction on the
// same server, sent in the packets the collect sends them in (the headline; also printed: one
// statement a packet), the three taking turns round by round; and of filling and laying out the
// receipt of a 50-line bill. After the rounds every collected bill must be settled with its
// receivable, its table freed, its one 交班 row written and the member's points counted: a
// collect that did less is no collect, and the run then fails.
//   build/bench/bench_checkout [rounds]   (a private server unless BUFFETPOS_DB_PORT is set)
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/database/schema_upgrade.h"
#include "frontdesk/receipt/receipt_template.h"
#include "frontdesk/receipt/receipt_values.h"
#include "frontdesk/stores/checkout_collect.h"
#include "receipt_grid.h"
#include "test_db.h"

namespace {

QString serial_of(int i) { return QString("2026121200%1").arg(i, 4, 10, QChar('0')); }

// Each side's bills take turns: the collect's are 0, 3, 6..., the floors' the ones after them.
constexpr int kSides = 3;

bool prepare(db::Connection& c, int bills) {
  // The collect's member and the floors' own: each side's points are checked apart.
  if (!c.run("insert into 会员 (卡号,姓名) values ('8800123','张三'),('8800124','李四')")) return false;
  for (int i = 0; i < bills; ++i) {
    const QString serial = serial_of(i);
    if (!c.run("insert into 桌台 (编号,桌号,状态,流水) values (?,?,'使用中',?)", {i + 1, "桌" + QString::number(i), serial}) ||
        !c.run("insert into 账单 (流水,桌号,押金,现金消费,结算) values (?,?,'100.00','238.00','0')",
               {serial, "桌" + QString::number(i)}))
      return false;
    for (int line = 0; line < 50; ++line)
      if (!c.run("insert into 酒水账单 (名称,数量,单价,流水) values ('可乐',2,'3.00',?)", {serial})) return false;
  }
  return true;
}

CheckoutBill bill_of(int i) {
  CheckoutBill b;
  b.labels.table_name = "桌" + QString::number(i);
  b.labels.serial = serial_of(i);
  b.labels.total = "238.00";
  b.labels.deposit = "100.00";
  b.table_id = QString::number(i + 1);
  for (int line = 0; line < 50; ++line) b.labels.items.append({"可乐" + QString::number(line), "2", "6"});
  return b;
}

// The same transaction as the collect, as plain statements without any checks. `packets` are the
// statements' groups, each sent as one (one round trip).
std::vector<QStringList> bare_statements(int i, const QString& member) {
  const QString serial = serial_of(i);
  return {{"start transaction",
           "update 账单 set 现金消费='138.00',操作员='收银员',交班状态='0',结算='1',消费类型='现金结算',押金='0.00',"
           "备注='应收：138.00' where 流水='" + serial + "' and 结算='0'"},
          {"update 桌台 set 状态='虚席以待',流水='',时间='100年1月1日' where 编号=" + QString::number(i + 1) +
           " and 流水='" + serial + "'"},
          {"insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态,时间,详细时间) values ('" + serial +
           "','桌','消费金额','138.00','收银员','0','2026-12-12','2026-12-12 19:00:00')"},
          {"update 会员 set 消费积分=消费积分+138.00,消费次数=消费次数+1 where id=" + member},
          {"update 刷新 set 刷新=刷新+1 where id=1", "commit"}};
}

// In the collect's packets: the transaction's start with its first statement, the counter with
// the COMMIT.
bool bare_in_packets(db::Connection& c, int i, const QString& member) {
  for (const QStringList& packet : bare_statements(i, member))
    if (!c.run(packet.join(';'))) return false;
  return true;
}

// One statement a packet.
bool bare_one_by_one(db::Connection& c, int i, const QString& member) {
  for (const QStringList& packet : bare_statements(i, member))
    for (const QString& statement : packet)
      if (!c.run(statement)) return false;
  return true;
}

// What a collect leaves, for the bills of `first`, first + kSides, ...: each settled with the
// receivable, its table free, one 交班 row of the receivable, and the member's points and visits
// counted once for each. Every difference is told; true when there is none.
bool check_collected(db::Connection& c, int rounds, int first, const QString& member, const QString& receivable,
                     Money points_each) {
  int faults = 0;
  const auto fault = [&](const QString& what) {
    if (++faults <= 5) std::fprintf(stderr, "%s\n", qPrintable(what));
  };
  for (int r = 0; r < rounds; ++r) {
    const int i = kSides * r + first;
    const QString serial = serial_of(i);
    const auto bill = c.query("select 结算,现金消费 from 账单 where 流水=?", {serial});
    if (!bill || bill->empty() || bill->first("结算") != "1" || bill->first("现金消费") != receivable)
      fault("bill " + serial + " is not settled with " + receivable);
    const auto table = c.query("select 状态,流水 from 桌台 where 编号=?", {i + 1});
    if (!table || table->empty() || table->first("状态") != "虚席以待" || !table->first("流水").isEmpty())
      fault("the table of bill " + serial + " was not freed");
    const auto shift = c.query("select count(*) as n, max(收入) as income from 交班 where 流水=?", {serial});
    if (!shift || shift->first("n") != "1" || shift->first("income") != receivable)
      fault("bill " + serial + " has not one 交班 row of " + receivable);
  }
  const auto m = c.query("select 消费积分,消费次数 from 会员 where id=?", {member.toLongLong()});
  const Money expected = points_each.times(rounds);
  if (!m || m->empty() || Money::from_text(m->first("消费积分")) != expected || m->first("消费次数").toInt() != rounds)
    fault(QString("the member has %1 points in %2 visits, not %3 in %4")
              .arg(m && !m->empty() ? m->first("消费积分") : "?", m && !m->empty() ? m->first("消费次数") : "?",
                   expected.to_text())
              .arg(rounds));
  if (faults > 0) std::fprintf(stderr, "%d faults in what the collects left\n", faults);
  return faults == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? QString(argv[1]).toInt() : 200;
  bench::ServerForRun server;
  TestDatabase database;
  auto conn = database.connect();
  if (!conn || !upgrade_schema(conn.get()).isEmpty() || !prepare(*conn, kSides * rounds)) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  const QString member = conn->query("select id from 会员 where 卡号='8800123'")->first("id");
  const QString floor_member = conn->query("select id from 会员 where 卡号='8800124'")->first("id");
  CheckoutAmounts amounts(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  CheckoutPayment pay;
  pay.receivable = amounts.receivable().to_text();
  pay.charged = amounts.charged();
  pay.remark = checkout_remark(amounts, "200", pay.receivable, "不打折");
  pay.operator_name = "收银员";
  pay.member_id = member;
  pay.now = QDateTime::currentDateTime();

  // Interleaved, so that drift of the server hits every side alike.
  int round = 0, failed = 0;
  const auto ms = bench::alternate_ms(
      rounds, {[&] {
                 if (collect_checkout(*conn, ConsumptionMode::PayLater, bill_of(kSides * round), pay).outcome !=
                     db::Outcome::Done)
                   ++failed;
               },
               [&] {
                 if (!bare_in_packets(*conn, kSides * round + 1, floor_member)) ++failed;
               },
               [&] {
                 if (!bare_one_by_one(*conn, kSides * round + 2, floor_member)) ++failed;
                 ++round;
               }});
  if (failed > 0) {
    std::fprintf(stderr, "%d collects or bare transactions failed: %s\n", failed, qPrintable(conn->last_error()));
    return 1;
  }
  const bool collected = check_collected(*conn, rounds, 0, member, pay.receivable, pay.charged);

  SettingsRecord settings;
  settings.模板 = conn->query("select 模板 from 设置 where id=1")->first("模板");
  settings.消费模式 = "后结算";
  const CheckoutBill bill = bill_of(0);
  int rows = 0;
  std::vector<double> receipt_ms;
  for (int r = 0; r < rounds; ++r)
    receipt_ms.push_back(bench::elapsed_ms([&] {
      const ReceiptValues values = checkout_receipt_values(settings, bill.labels, {"138.00", "62", "200"}, {}, {},
                                                           pay.now);
      rows += receipt_grid::layout(fill_receipt_template(settings.模板, values, ReceiptKind::Checkout)).size();
    }));

  std::printf("checkout collect, %d rounds, sides alternating\n", rounds);
  bench::print_side("collect:", ms[0]);
  bench::print_side("bare statements, in the collect's 5 packets:", ms[1]);
  bench::print_side("bare statements, one a packet (7):", ms[2]);
  bench::print_ratio("ratio collect / bare in its packets:", ms[0], ms[1], 1.5);
  bench::print_ratio("ratio collect / bare one a packet:", ms[0], ms[2]);
  std::printf("receipt fill+layout of 50 lines:\n");
  bench::print_side("filled and laid out:", receipt_ms);
  std::printf("  rows: %d\n", rows / rounds);
  return collected ? 0 : 1;
}
