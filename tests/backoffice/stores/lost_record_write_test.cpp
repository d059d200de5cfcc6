/*
 * Checks the back office's record writes when the forwarder loses a statement or its answer,
 * through the same fixture pattern of a till connection and a direct one. Each RecordWrite runs
 * one write through the till, maps that store's result type onto Told, and reads back the figures
 * it changes. Two tests run every entry through the shared helper, one per kind of loss. The adds
 * are also retried with the server reachable and out of reach, and a stock-only change is checked
 * to be told Unknown.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>

#include "backoffice/stores/goods_store.h"
#include "backoffice/stores/lookup_values.h"
#include "backoffice/stores/member_store.h"
#include "backoffice/stores/settings_save.h"
#include "backoffice/stores/user_accounts.h"
#include "core/database/schema_upgrade.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/table_admin.h"
#include "lost_write.h"

// The writes of records (members, goods, accounts, lookup values, tables, a bill's figures, the settings row)
// whose statement or answer is lost on the way: told as the books hold them, and never booked
// twice by a retry.
namespace {

using Loss = CommitForwarder::Loss;

// One fresh database per case: a member, goods, a second account, a unit, a base and a table.
struct LostRecordWrite : LostWriteFixture {
  // Each insert_id is read right after its own insert, before the next statement can replace it,
  // so the writes below can address their rows.
  LostRecordWrite() {
    EXPECT_EQ(upgrade_schema(other.get()), "");
    db::Connection& c = *other;
    EXPECT_TRUE(c.run("insert into 会员 (卡号,姓名,性别,会员类型) values ('8800123','张三','男','免费会员')"));
    member = static_cast<std::int64_t>(c.insert_id());
    // Goods start with stock 10, state 0 and code B1, which the stock-only test repeats so that
    // only the stock differs.
    EXPECT_TRUE(c.run("insert into 商品 (名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码) "
                      "values ('啤酒','8',10,'','','','','','','50','0','B1')"));
    goods_id = static_cast<std::int64_t>(c.insert_id());
    EXPECT_TRUE(c.run("insert into 登录 (姓名,密码,权限,类型,座限) values ('cashier','1','1|0|0|0|0|0|0|1|0|','收银员','一区')"));
    account = static_cast<std::int64_t>(c.insert_id());
    EXPECT_TRUE(c.run("insert into 分类 (名称,类型) values ('瓶','商品单位')"));
    category = static_cast<std::int64_t>(c.insert_id());
    EXPECT_TRUE(c.run("insert into 锅底 (锅底,价格) values ('清汤','10')"));
    base = static_cast<std::int64_t>(c.insert_id());
    EXPECT_TRUE(c.run("insert into 桌台 (桌号,区位) values ('一楼01','一区')"));
    // The table id is kept as text, the form the table writes take.
    table = QString::number(c.insert_id());
    // The open bill gives the bill rewrite its row: 2 persons, 116.00 cash and operator admin
    // before the write.
    EXPECT_TRUE(c.run("insert into 账单 (流水,桌号,人次,成人,押金,现金消费,操作员,结算) "
                      "values ('20261213080000','一楼01','2','2','20.00','116.00','admin','0')"));
    open_till();
  }
  std::int64_t member = 0, goods_id = 0, account = 0, category = 0, base = 0;
  QString table;
};

// What the window tells of a write.
enum class Told { Done, Refused, Failed, Unknown };

// Lets gtest print a Told by name in failed expectations; the names are indexed by the enum's
// order, so the two must change together.
std::ostream& operator<<(std::ostream& out, Told t) {
  const char* names[] = {"Done", "Refused", "Failed", "Unknown"};
  return out << names[static_cast<int>(t)];
}

// Both a taken name and a taken code count as refusals; the switch has no default, so an unlisted
// result also ends as Refused.
Told told(goods::AddResult r) {
  switch (r) {
    case goods::AddResult::Added: return Told::Done;
    case goods::AddResult::Failed: return Told::Failed;
    case goods::AddResult::Unknown: return Told::Unknown;
    case goods::AddResult::NameTaken:
    case goods::AddResult::CodeTaken: break;
  }
  return Told::Refused;
}

// The other results name Done, Failed and Unknown alike; anything else is a refusal.
template <typename Result>
Told told(Result r) {
  // The exact non-template overloads win for goods::AddResult and SettingsSaveResult, so this
  // template handles the remaining result enums.
  if (r == Result::Done) return Told::Done;
  if (r == Result::Failed) return Told::Failed;
  if (r == Result::Unknown) return Told::Unknown;
  return Told::Refused;
}

// A saved flag wins over unknown; with neither set the save counts as failed, never as refused.
Told told(const SettingsSaveResult& r) { return r.saved ? Told::Done : r.unknown ? Told::Unknown : Told::Failed; }

// Member values with everything fixed except card and name.
members::MemberValues new_member(const QString& card, const QString& name) {
  return {card, name, "女", "13800000000", "1990-01-01", "", "免费会员"};
}

// The code is derived from the name, so each name gives its own code: the default yields C-可乐.
goods::GoodsValues cola(const QString& name = "可乐") {
  goods::GoodsValues v;
  v.name = name;
  v.price = "5.00";
  v.quantity = "20";
  v.state = "0";
  v.points = "10";
  v.code = "C-" + name;
  return v;
}

// The same password, rights, type and area as the seeded account, under a new name.
UserAccount new_account(const QString& name) { return {name, "1", "1|0|0|0|0|0|0|1|0|", "收银员", "一区"}; }

struct RecordWrite {
  const char* name;
  const char* lost;  // the statement lost: the COMMIT, or the write itself outside a transaction
  std::function<Told(LostRecordWrite&)> run;
  // What the books hold of it.
  std::function<QString(LostRecordWrite&)> booked;
};

// For each add, the read-back leads with a row count, which the add test reads as the first slash
// field.
const RecordWrite kWrites[] = {
    {"add a member", "COMMIT",
     [](LostRecordWrite& t) { return told(members::add_member(*t.till, new_member("4001", "李四"), "2026-12-12").result); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 会员 where 卡号='4001'"); }},
    {"modify a member", "COMMIT",
     [](LostRecordWrite& t) {
       // Same card with a new name; the read-back joins name and sex, and both differ from the
       // seed.
       return told(members::modify_member(*t.till, t.member, new_member("8800123", "张三丰")).result);
     },
     [](LostRecordWrite& t) { return t.value("select concat(姓名,性别) from 会员 where id=?", {t.member}); }},
    {"delete a member", "delete",
     [](LostRecordWrite& t) { return told(members::delete_member(*t.till, t.member).result); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 会员"); }},
    {"replace a member's card", "COMMIT",
     [](LostRecordWrite& t) { return told(members::replace_member_card(*t.till, t.member, "8800123", "8800999").result); },
     [](LostRecordWrite& t) { return t.value("select 卡号 from 会员 where id=?", {t.member}); }},
    {"add goods", "COMMIT", [](LostRecordWrite& t) { return told(goods::add_goods(*t.till, cola(), "PIC").result); },
     [](LostRecordWrite& t) { return t.value("select concat(count(*),'/',ifnull(max(图片),'')) from 商品 where 名称='可乐'"); }},
    {"modify goods and its stock", "COMMIT",
     [](LostRecordWrite& t) {
       // A new name and a relative stock of 5 on the seeded goods; the code is set back to B1 so
       // name and stock are what change, the read-back going from 啤酒/10.
       goods::GoodsValues v = cola("青岛啤酒");
       v.code = "B1";
       return told(goods::modify_goods(*t.till, t.goods_id, v, QString("5")));
     },
     [](LostRecordWrite& t) { return t.value("select concat(名称,'/',数量) from 商品 where id=?", {t.goods_id}); }},
    {"delete goods", "delete", [](LostRecordWrite& t) { return told(goods::delete_goods(*t.till, t.goods_id)); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 商品"); }},
    {"add an account", "COMMIT", [](LostRecordWrite& t) { return told(add_user_account(*t.till, new_account("waiter"))); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 登录 where 姓名='waiter'"); }},
    {"modify an account", "COMMIT",
     [](LostRecordWrite& t) { return told(modify_user_account(*t.till, t.account, new_account("Cashier"))); },
     // Only the letter case changes: the read-back tells it apart.
     [](LostRecordWrite& t) { return t.value("select concat(binary 姓名,密码) from 登录 where id=?", {t.account}); }},
    {"delete an account", "COMMIT", [](LostRecordWrite& t) { return told(delete_user_account(*t.till, t.account)); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 登录"); }},
    {"add a category value", "COMMIT", [](LostRecordWrite& t) { return told(add_category_value(*t.till, "箱", "商品单位")); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 分类 where 名称='箱'"); }},
    {"modify a category value", "update",
     [](LostRecordWrite& t) { return told(modify_category_value(*t.till, t.category, "瓶装", "商品单位")); },
     [](LostRecordWrite& t) { return t.value("select 名称 from 分类 where id=?", {t.category}); }},
    {"delete a category value", "delete", [](LostRecordWrite& t) { return told(delete_category_value(*t.till, t.category)); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 分类 where id=?", {t.category}); }},
    {"add a hot-pot base", "COMMIT", [](LostRecordWrite& t) { return told(add_hotpot_base(*t.till, "红汤", "12.50")); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 锅底 where 锅底='红汤'"); }},
    {"modify a hot-pot base", "update",
     [](LostRecordWrite& t) { return told(modify_hotpot_base(*t.till, t.base, "清汤", "15")); },
     [](LostRecordWrite& t) { return t.value("select 价格 from 锅底 where id=?", {t.base}); }},
    {"delete a hot-pot base", "delete", [](LostRecordWrite& t) { return told(delete_hotpot_base(*t.till, t.base)); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 锅底"); }},
    {"add a table", "COMMIT", [](LostRecordWrite& t) { return told(add_table(*t.till, "一楼02", "一区")); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 桌台 where 桌号='一楼02'"); }},
    {"modify a table", "COMMIT", [](LostRecordWrite& t) { return told(modify_table(*t.till, t.table, "一楼01", "二区")); },
     [](LostRecordWrite& t) { return t.value("select 区位 from 桌台 where 编号=?", {t.table}); }},
    {"delete a table", "COMMIT", [](LostRecordWrite& t) { return told(delete_table(*t.till, t.table)); },
     [](LostRecordWrite& t) { return t.value("select count(*) from 桌台"); }},
    {"rewrite an open bill's figures", "update",
     [](LostRecordWrite& t) {
       // The fields are given in the bill row's order; the read-back should go from 2/116.00/admin
       // to 3/164.00/cashier.
       const BillRowTexts b{"20261213080000", "一楼01", "3", "0",      "3",     "0",    "20.00",
                            "164.00",         "cashier", "6.00", "0.00", "144.00", "假", "0.00"};
       return told(rewrite_open_bill(*t.till, b));
     },
     [](LostRecordWrite& t) { return t.value("select concat(人次,'/',现金消费,'/',操作员) from 账单"); }},
    {"save the settings", "COMMIT",
     [](LostRecordWrite& t) { return told(save_settings_row(*t.till, {{"店名", "新店"}, {"押金", "30.00"}})); },
     [](LostRecordWrite& t) { return t.value("select concat(店名,'/',押金) from 设置 where id=1"); }},
};

}  // namespace

TEST(LostRecordWrite, EachRecordWriteWhoseAnswerIsLostIsToldDone) {
  expect_told_as_booked<LostRecordWrite>(kWrites, Loss::AnswerAfterServer);
}

TEST(LostRecordWrite, EachRecordWriteLostBeforeTheServerIsToldFailed) {
  expect_told_as_booked<LostRecordWrite>(kWrites, Loss::StatementBeforeServer);
}

// An add whose answer is lost is told done, or unknown while the server stays out of reach; in
// the books once either way, and a retry is refused instead of making a second record.
TEST(LostRecordWrite, AnAddWhoseAnswerIsLostIsBookedOnce) {
  // Only the adds: their read-back leads with the row count that must stay 1 through the retry.
  const QStringList adds = {"add a member", "add goods", "add an account", "add a category value", "add a hot-pot base",
                            "add a table"};
  for (const RecordWrite& w : kWrites) {
    if (!adds.contains(w.name)) continue;
    // Both runs lose the answer after the server committed; out_of_reach also keeps the server
    // away so the till cannot read back, and admit restores it.
    for (const bool out_of_reach : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (out_of_reach ? ": server out of reach" : ": answer lost"));
      LostRecordWrite t;
      ASSERT_TRUE(t.till);
      t.forwarder.arm(Loss::AnswerAfterServer, "COMMIT", out_of_reach);
      EXPECT_EQ(w.run(t), out_of_reach ? Told::Unknown : Told::Done);
      t.forwarder.admit();
      // section('/',0,0) takes the text before the first slash, or the whole text when there is
      // none, as for the plain counts.
      EXPECT_EQ(w.booked(t).section('/', 0, 0), "1") << w.booked(t).toStdString();
      // The retry meets the record already there and must be refused, leaving the count at 1.
      EXPECT_EQ(w.run(t), Told::Refused);
      EXPECT_EQ(w.booked(t).section('/', 0, 0), "1") << w.booked(t).toStdString();
    }
  }
}

// A stock-only change leaves the row's other values as they were, so the row cannot show
// whether the relative change was made: never told done or failed by a guess.
TEST(LostRecordWrite, AStockOnlyChangeWhoseAnswerIsLostIsToldUnknown) {
  for (const Loss loss : {Loss::AnswerAfterServer, Loss::StatementBeforeServer}) {
    SCOPED_TRACE(loss == Loss::AnswerAfterServer ? "answer lost" : "statement lost");
    LostRecordWrite t;
    ASSERT_TRUE(t.till);
    // Name, price, points, state and code all match the seeded row, so only the stock argument
    // asks for a change.
    goods::GoodsValues v;
    v.name = "啤酒";
    v.price = "8";
    v.points = "50";
    v.state = "0";
    v.code = "B1";
    t.forwarder.arm(loss);
    // The stock argument 5 is relative: 10 becomes 15 when the server ran the change and stays 10
    // when the statement was lost, yet the till reports Unknown in both cases.
    EXPECT_EQ(goods::modify_goods(*t.till, t.goods_id, v, QString("5")), db::Outcome::Unknown);
    EXPECT_EQ(t.value("select 数量 from 商品 where id=?", {t.goods_id}), loss == Loss::AnswerAfterServer ? "15" : "10");
  }
}
