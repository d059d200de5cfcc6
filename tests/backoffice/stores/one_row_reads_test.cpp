#include <gtest/gtest.h>

#include <functional>

#include "backoffice/stores/bill_reads.h"
#include "core/state/permissions.h"
#include "core/state/settings_store.h"
#include "frontdesk/stores/member_lookup.h"
#include "store_fixture.h"

namespace {

// The reads the windows make of one row: what they found, that there is no such row, or that the
// read failed, which a window must never show as "not found" (a member "不存在" while the server is
// away, a login refused as a wrong name).
class OneRowReads : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    connect_program();
  }
  db::Connection& conn() { return *state().db_connection; }
};

TEST_F(OneRowReads, EachTellsAFoundRowFromNoRowFromAFailedRead) {
  ASSERT_TRUE(conn().run("insert into 会员 set 卡号='8001', 姓名='张三', 消费积分='120', 消费次数='4'"));
  ASSERT_TRUE(conn().run("insert into 登录 set 姓名='小王', 密码='9', 类型='收银员', 权限='1|0|1', 座限='大厅'"));
  ASSERT_TRUE(conn().run("insert into 账单 set 流水='20140524180000', 桌号='A01', 老人='1', 现金消费='88.50', "
                         "锅底='12', 时间段='20-30-10', 操作员='小王'"));
  // A read's answer as one text (its fields joined), "none" for no row and "failed" for a failure.
  struct Case {
    QString read;
    QString table;  // renamed away to make the read fail
    std::function<QString(const QString& key)> answer;
    QString key, missing, found;
  };
  const auto shown = [](const auto& lookup, const auto& fields) -> QString {
    if (lookup.failed) return "failed";
    return lookup.found ? fields(*lookup.found) : QString("none");
  };
  const Case cases[] = {
      {"payment member", "会员",
       [&](const QString& card) {
         return shown(find_payment_member(conn(), card),
                      [](const PaymentMember& m) { return QStringList{m.name, m.points, m.visits}.join('|'); });
       },
       "8001", "8002", "张三|120.00|4"},
      {"operator account", "登录",
       [&](const QString& name) {
         return shown(read_operator_account(conn(), name), [](const OperatorAccount& a) {
           return QStringList{a.name, a.password, a.role, a.permissions, a.area}.join('|');
         });
       },
       "小王", "小张", "小王|9|收银员|1|0|1|大厅"},
      {"bill detail", "账单",
       [&](const QString& serial) {
         return shown(read_bill_detail(conn(), std::nullopt, serial), [](const BillDetail& b) {
           return QStringList{b.serial, b.elder, b.cash, b.potbase, b.prices, b.operator_name}.join('|');
         });
       },
       "20140524180000", "20140524180001", "20140524180000|1|88.50|12.00|20-30-10|小王"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.answer(c.key), c.found) << c.read.toStdString();
    EXPECT_EQ(c.answer(c.missing), "none") << c.read.toStdString();
    ASSERT_TRUE(conn().run("rename table `" + c.table + "` to `" + c.table + "_away`"));
    EXPECT_EQ(c.answer(c.key), "failed") << c.read.toStdString();
    ASSERT_TRUE(conn().run("rename table `" + c.table + "_away` to `" + c.table + "`"));
  }
}

TEST_F(OneRowReads, TheUpdateHintIsEmptyWithoutASettingsRowAndNothingWhenUnread) {
  ASSERT_TRUE(conn().run("update 设置 set 新版提示='是'"));
  EXPECT_EQ(read_update_hint(conn()), std::optional<QString>("是"));
  ASSERT_TRUE(conn().run("delete from 设置"));
  EXPECT_EQ(read_update_hint(conn()), std::optional<QString>(QString()));
  ASSERT_TRUE(conn().run("rename table 设置 to 设置_away"));
  EXPECT_EQ(read_update_hint(conn()), std::nullopt);
  ASSERT_TRUE(conn().run("rename table 设置_away to 设置"));
}

// A serial may stand on more than one row (an old bill written twice): the list's row opens by
// its id, exactly that row of that serial; without an id the serial's first row.
TEST_F(OneRowReads, ABillDetailIsTheRowClickedOfItsSerial) {
  ASSERT_TRUE(conn().run("insert into 账单 set 流水='20140524180000', 桌号='A01', 现金消费='10.00'"));
  const auto first = static_cast<long long>(conn().insert_id());
  ASSERT_TRUE(conn().run("insert into 账单 set 流水='20140524180000', 桌号='A01', 现金消费='20.00'"));
  const auto second = static_cast<long long>(conn().insert_id());
  const auto cash = [&](std::optional<long long> id, const QString& serial) {
    const auto read = read_bill_detail(conn(), id, serial);
    EXPECT_FALSE(read.failed);
    return read.found ? read.found->cash : QString("none");
  };
  EXPECT_EQ(cash(second, "20140524180000"), "20.00");
  EXPECT_EQ(cash(first, "20140524180000"), "10.00");
  EXPECT_EQ(cash(std::nullopt, "20140524180000"), "10.00");
  EXPECT_EQ(cash(second, "20140524180001"), "none") << "an id of another serial opens nothing";
}

}  // namespace
