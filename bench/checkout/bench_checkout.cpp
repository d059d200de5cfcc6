// The cost of a checkout collect against the bare statements of the same transaction on the
// same server, and of filling and laying out the receipt of a 50-line bill.
//   build/bench/bench_checkout [rounds]   (a private server unless BUFFETPOS_DB_PORT is set)
#include <QCoreApplication>
#include <QElapsedTimer>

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

bool prepare(db::Connection& c, int bills) {
  if (!c.run("insert into 会员 (卡号,姓名) values ('8800123','张三')")) return false;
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

// The same transaction as the collect, as plain statements without any checks.
bool bare_statements(db::Connection& c, int i, const QString& member) {
  const QString serial = serial_of(i);
  const QStringList statements = {
      "begin",
      "update 账单 set 现金消费='138.00',操作员='收银员',交班状态='0',结算='1',消费类型='现金结算',押金='0.00',"
      "备注='应收：138.00' where 流水='" + serial + "' and 结算='0'",
      "update 桌台 set 状态='虚席以待',流水='',时间='100年1月1日' where 编号=" + QString::number(i + 1) +
          " and 流水='" + serial + "'",
      "insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态,时间,详细时间) values ('" + serial +
          "','桌','消费金额','138.00','收银员','0','2026-12-12','2026-12-12 19:00:00')",
      "update 会员 set 消费积分=消费积分+138.00,消费次数=消费次数+1 where id=" + member,
      "update 刷新 set 刷新=刷新+1 where id=1",
      "commit"};
  for (const QString& s : statements)
    if (!c.run(s)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? QString(argv[1]).toInt() : 200;
  bench::ServerForRun server;
  TestDatabase database;
  auto conn = database.connect();
  if (!conn || !upgrade_schema(conn.get()).isEmpty() || !prepare(*conn, 2 * rounds)) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  const QString member = conn->query("select id from 会员")->first("id");
  CheckoutAmounts amounts(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  CheckoutPayment pay;
  pay.receivable = amounts.receivable().to_text();
  pay.charged = amounts.charged();
  pay.remark = checkout_remark(amounts, "200", pay.receivable, "不打折");
  pay.operator_name = "收银员";
  pay.member_id = member;
  pay.now = QDateTime::currentDateTime();

  std::vector<double> collect_ms, bare_ms;
  QElapsedTimer t;
  for (int r = 0; r < rounds; ++r) {  // interleaved, so drift of the server hits both alike
    t.start();
    if (collect_checkout(*conn, ConsumptionMode::PayLater, bill_of(2 * r), pay).outcome != db::Outcome::Done) {
      std::fprintf(stderr, "collect failed: %s\n", qPrintable(conn->last_error()));
      return 1;
    }
    collect_ms.push_back(t.nsecsElapsed() / 1e6);
    t.start();
    if (!bare_statements(*conn, 2 * r + 1, member)) {
      std::fprintf(stderr, "statements failed: %s\n", qPrintable(conn->last_error()));
      return 1;
    }
    bare_ms.push_back(t.nsecsElapsed() / 1e6);
  }

  SettingsRecord settings;
  settings.模板 = conn->query("select 模板 from 设置 where id=1")->first("模板");
  settings.消费模式 = "后结算";
  const CheckoutBill bill = bill_of(0);
  int rows = 0;
  std::vector<double> receipt_ms;
  for (int r = 0; r < rounds; ++r) {
    t.start();
    const ReceiptValues values = checkout_receipt_values(settings, bill.labels, {"138.00", "62", "200"}, {}, {},
                                                         pay.now);
    rows += receipt_grid::layout(fill_receipt_template(settings.模板, values, ReceiptKind::Checkout)).size();
    receipt_ms.push_back(t.nsecsElapsed() / 1e6);
  }

  const double collect = bench::median(collect_ms), bare = bench::median(bare_ms);
  std::printf("rounds: %d (medians)\n", rounds);
  std::printf("collect:          %8.3f ms\n", collect);
  std::printf("bare statements:  %8.3f ms\n", bare);
  std::printf("ratio:            %8.2f\n", collect / bare);
  std::printf("receipt fill+layout of 50 lines: %8.3f ms (%d rows)\n", bench::median(receipt_ms), rows / rounds);
  return 0;
}
