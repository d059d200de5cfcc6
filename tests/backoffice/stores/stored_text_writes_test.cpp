// The stores refuse text their columns cannot hold before sending anything, also on the paths no
// window checks first (modifying a row), and store text at the column's limit as it is.
#include <gtest/gtest.h>

#include <functional>

#include "backoffice/stores/lookup_values.h"
#include "backoffice/stores/member_store.h"
#include "backoffice/stores/user_accounts.h"
#include "store_fixture.h"

namespace {

class StoredTextWrites : public StoreTest {
 protected:
  // Installs a hook that records each reported database error as its code and text, so each test
  // can end by asserting that no statement failed on the server.
  void SetUp() override {
    StoreTest::SetUp();
    connect_program();
    db::set_error_hook([this](unsigned code, const QString& error, const QString&) {
      errors_ << QString::number(code) + " " + error;
    });
  }
  void TearDown() override {
    // Clears the hook before the base teardown, so the hook no longer writes into this fixture's
    // errors_ once the fixture is gone.
    db::set_error_hook({});
    StoreTest::TearDown();
  }
  db::Connection& conn() { return *state().db_connection; }
  QString value(const QString& sql) { return first_value(conn(), sql); }
  QString rows() {
    // Joins every column the writes below could touch into one string: members, logins, categories
    // and hotpot bases. Equal strings before and after show that no refused write changed a row.
    return value("select concat_ws('/',(select group_concat(concat_ws(',',卡号,姓名,性别,手机,生日,身份证号,会员类型)) from 会员),"
                 "(select group_concat(concat_ws(',',姓名,密码)) from 登录),(select group_concat(名称) from 分类),"
                 "(select group_concat(锅底) from 锅底))");
  }
  QStringList errors_;
};

TEST_F(StoredTextWrites, ModifyingPathsRefuseWhatTheColumnsCannotHold) {
  using namespace members;
  ASSERT_TRUE(conn().run("insert into 会员 set 卡号='8800', 姓名='张三'"));
  // The ids of the rows just inserted give the modify paths a real row to aim at.
  const std::int64_t member = static_cast<std::int64_t>(conn().insert_id());
  ASSERT_TRUE(conn().run("insert into 分类 set 名称='瓶', 类型='商品单位'"));
  const std::int64_t category = static_cast<std::int64_t>(conn().insert_id());
  ASSERT_TRUE(conn().run("insert into 锅底 set 锅底='清汤', 价格='10'"));
  const std::int64_t base = static_cast<std::int64_t>(conn().insert_id());
  // The test inserts no login, so it modifies the existing account with the lowest id.
  const std::int64_t account = value("select id from 登录 order by id limit 1").toLongLong();
  const QString before = rows();
  // One character outside the BMP, which the expected messages below name as a character that
  // cannot be stored.
  const QString emoji = QString::fromUtf8("😀");
  // Fifty-one copies of one Chinese character, one more than the fifty-character limit the
  // expected messages state.
  const QString fifty_one(51, QChar(0x5B57));
  const MemberValues m{"8800", "张三" + emoji, "男", "", "", "", ""};
  // The password is the overlong text, so this account is refused over 密码 rather than over its
  // name.
  const UserAccount a{"admin", fifty_one, "1|1|1|1|1|1|1|1|1|", "超级管理", ""};
  // Each case pairs a write with the refusal text the matching check function builds for the same
  // input. Messages are built once, when the array is made, and writes run only inside the loop.
  const struct Case {
    const char* write;
    std::function<bool()> refused;  // the store's own result says so
    QString message;                // what the store's check says
  } cases[] = {
      {"add_member", [&] { return add_member(conn(), m, "2026-12-12").result == WriteResult::Unstorable; },
       member_text_refusal(m)},
      {"modify_member", [&] { return modify_member(conn(), member, m).result == WriteResult::Unstorable; },
       member_text_refusal(m)},
      {"replace_member_card", [&] { return replace_member_card(conn(), member, "8800", "88" + emoji).result == WriteResult::Unstorable; },
       card_change_text_refusal("8800", "88" + emoji)},
      {"modify_user_account", [&] { return modify_user_account(conn(), account, a) == AccountChange::Unstorable; },
       account_text_refusal(a)},
      {"add_user_account", [&] { return add_user_account(conn(), {"收银" + emoji, "1", "", "", ""}) == AccountChange::Unstorable; },
       account_text_refusal({"收银" + emoji, "1", "", "", ""})},
      {"modify_category_value", [&] { return modify_category_value(conn(), category, "瓶" + emoji, "商品单位") == LookupChange::Unstorable; },
       category_text_refusal("瓶" + emoji, "商品单位")},
      {"add_category_value", [&] { return add_category_value(conn(), "瓶", fifty_one) == LookupChange::Unstorable; },
       category_text_refusal("瓶", fifty_one)},
      {"modify_hotpot_base", [&] { return modify_hotpot_base(conn(), base, fifty_one, "10") == LookupChange::Unstorable; },
       hotpot_text_refusal(fifty_one, "10")},
      {"add_hotpot_base", [&] { return add_hotpot_base(conn(), "麻辣" + emoji, "10") == LookupChange::Unstorable; },
       hotpot_text_refusal("麻辣" + emoji, "10")},
  };
  // Texts in case order. For example, add_category_value(conn(), "瓶", fifty_one) is refused over
  // 分类类型, its second argument, because fifty-one characters exceed the limit of 50.
  const QString expected[] = {"姓名含有不能保存的字符：😀", "姓名含有不能保存的字符：😀", "新卡号含有不能保存的字符：😀",
                              "密码的内容太长，最多50个字符", "用户名含有不能保存的字符：😀", "分类名称含有不能保存的字符：😀",
                              "分类类型的内容太长，最多50个字符", "锅底名称的内容太长，最多50个字符",
                              "锅底名称含有不能保存的字符：😀"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].write);
    EXPECT_TRUE(cases[i].refused());
    EXPECT_EQ(cases[i].message, expected[i]);
  }
  // Unchanged rows show that every refusal came before any statement reached the tables.
  EXPECT_EQ(rows(), before);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

// VARCHAR(n) counts characters, not bytes: fifty Chinese characters (100 GBK bytes) fit 会员.姓名.
TEST_F(StoredTextWrites, TextAtTheColumnsLimitIsStoredAsItIs) {
  using namespace members;
  // Exactly fifty characters, the limit itself, so this write must succeed unchanged.
  const QString fifty(50, QChar(0x5B57));
  const WriteOutcome added = add_member(conn(), {"8801", fifty, "女", "", "", "", ""}, "2026-12-12");
  ASSERT_EQ(added.result, WriteResult::Done) << added.error.toStdString();
  EXPECT_EQ(value("select 姓名 from 会员 where 卡号='8801'"), fifty);
  // The same text goes in as a category name, the first argument, where the other test refused
  // fifty-one characters as a type.
  EXPECT_EQ(add_category_value(conn(), fifty, "商品单位"), LookupChange::Done);
  EXPECT_EQ(value("select 名称 from 分类 where 类型='商品单位'"), fifty);
  EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

}  // namespace
