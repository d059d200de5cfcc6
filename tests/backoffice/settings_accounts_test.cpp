/*
 * Tests the account and lookup-value stores directly against the program's database, with no
 * window involved. The areas covered are permission strings, login accounts, category values and
 * hotpot bases. SetUp connects the program through the fixture. Each change function returns a
 * result code that the tests compare, and the tests then read the table back with first_value to
 * see what was really stored.
 */
#include <gtest/gtest.h>

#include "backoffice/stores/lookup_values.h"
#include "backoffice/stores/user_accounts.h"
#include "program_fixture.h"

namespace {

class AccountsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
  }
  db::Connection& c() { return *state().db_connection; }
  // Binds the name as a parameter and reads the id of the 登录 row whose 姓名 equals it.
  std::int64_t id_of(const QString& name) { return first_value(c(), "select id from 登录 where 姓名=?", {name}).toLongLong(); }
  // Builds an account with password "pw" and area "一区". The default permission text sets only the
  // first of nine flags.
  UserAccount account(const QString& name, const QString& permissions = "1|0|0|0|0|0|0|0|0|",
                      const QString& role = "操作员") {
    return {name, "pw", permissions, role, "一区"};
  }
};

TEST_F(AccountsTest, PermissionTextHasNineFieldsAndShortTextsLeaveTheRestUnchecked) {
  // permission_text writes one field per flag, each followed by '|'. The seven flags given here
  // come out as nine fields, with the last two written as 0.
  EXPECT_EQ(permission_text({true, false, false, false, false, false, true}), "1|0|0|0|0|0|1|0|0|");
  const QList<bool> none(9, false);
  QList<bool> one_and_seven = none;
  one_and_seven[0] = one_and_seven[6] = true;
  // permission_flags always yields nine flags. Fields missing from a short text, as in "1|1|" or
  // "", read as false.
  EXPECT_EQ(permission_flags("1|0|0|0|0|0|1|0|0|"), one_and_seven);
  QList<bool> first_two = none;
  first_two[0] = first_two[1] = true;
  EXPECT_EQ(permission_flags("1|1|"), first_two);
  EXPECT_EQ(permission_flags(""), none);
}

TEST_F(AccountsTest, NamesAreComparedLiterallyWithoutLetterCase) {
  struct Case {
    const char* name;
    AccountChange expected;
  };
  // Names with LIKE wildcards or a quote are stored as typed. "abc" is accepted after "a_c", so
  // "a_c" is not treated as a pattern. "ADMIN", "admin " (trailing space) and "A_C" clash with
  // existing names regardless of letter case.
  const Case cases[] = {
      {"%", AccountChange::Done},          {"a_c", AccountChange::Done},
      {"abc", AccountChange::Done},        // "a_c" is no pattern
      {"O'Brien", AccountChange::Done},    {"ADMIN", AccountChange::NameTaken},
      {"admin ", AccountChange::NameTaken}, {"A_C", AccountChange::NameTaken},
      {"", AccountChange::EmptyName},
  };
  for (const Case& k : cases) EXPECT_EQ(add_user_account(c(), account(k.name)), k.expected) << k.name;
  // The quote in O'Brien survived storage, since the row is found by its literal name.
  EXPECT_EQ(first_value(c(), "select 密码 from 登录 where 姓名 like 'O''Brien'"), "pw");
  // The four accepted names join the one account the fixture starts with, so the table holds 5
  // rows.
  EXPECT_EQ(first_value(c(), "select count(*) from 登录"), "5");
}

TEST_F(AccountsTest, ModifyChecksTheNameLikeAdd) {
  ASSERT_EQ(add_user_account(c(), account("cashier")), AccountChange::Done);
  const std::int64_t id = id_of("cashier");
  EXPECT_EQ(modify_user_account(c(), id, account("")), AccountChange::EmptyName);
  EXPECT_EQ(modify_user_account(c(), id, account("Admin")), AccountChange::NameTaken);
  // Changing only the letter case of its own name does not count as a clash with itself.
  EXPECT_EQ(modify_user_account(c(), id, account("CASHIER")), AccountChange::Done);  // its own name
  EXPECT_EQ(first_value(c(), "select 姓名 from 登录 where id=?", {db::Value::integer(id)}), "CASHIER");
  // An id with no row gives Failed rather than Done.
  EXPECT_EQ(modify_user_account(c(), 9999, account("ghost")), AccountChange::Failed);
}

TEST_F(AccountsTest, TheLastHolderOfTheSettingsFlagIsKept) {
  const std::int64_t admin = id_of("admin");
  // admin is the only holder of the seventh flag. Deleting it is refused, and so is a modify whose
  // permission text clears that flag. The stored row keeps all nine flags set.
  EXPECT_EQ(delete_user_account(c(), admin), AccountChange::LockOut);
  EXPECT_EQ(modify_user_account(c(), admin, account("admin", "1|1|1|1|1|1|0|1|1|", "超级管理员")),
            AccountChange::LockOut);
  EXPECT_EQ(first_value(c(), "select 权限 from 登录 where id=?", {db::Value::integer(admin)}), "1|1|1|1|1|1|1|1|1|");
  // Another holder of flag 7 (an operator) makes the last super administrator deletable.
  ASSERT_EQ(add_user_account(c(), account("boss", "0|0|0|0|0|0|1|")), AccountChange::Done);
  // Once boss also holds the seventh flag, admin can go even though it is the last 超级管理员.
  EXPECT_EQ(delete_user_account(c(), admin), AccountChange::Done);
  EXPECT_EQ(first_value(c(), "select count(*) from 登录 where 类型='超级管理员'"), "0");
  // boss is now the only holder left, so its deletion is refused in turn.
  EXPECT_EQ(delete_user_account(c(), id_of("boss")), AccountChange::LockOut);
  EXPECT_EQ(delete_user_account(c(), 9999), AccountChange::Failed);
}

TEST_F(AccountsTest, CategoryNamesAreUniqueOverAllClasses) {
  EXPECT_EQ(add_category_value(c(), "瓶", "商品单位"), LookupChange::Done);
  // "瓶" already exists under another class, and uniqueness spans all classes.
  EXPECT_EQ(add_category_value(c(), "瓶", "商品类型"), LookupChange::NameTaken);
  EXPECT_EQ(add_category_value(c(), "免费会员", "商品类型"), LookupChange::NameTaken);  // a member type
  EXPECT_EQ(add_category_value(c(), "", "商品类型"), LookupChange::EmptyName);
  EXPECT_EQ(add_category_value(c(), "箱", ""), LookupChange::EmptyClass);
  for (const char* name : {"%", "a_c", "O'Brien"}) EXPECT_EQ(add_category_value(c(), name, "商品类型"), LookupChange::Done);
  EXPECT_EQ(add_category_value(c(), "abc", "商品类型"), LookupChange::Done);
  const std::int64_t id = first_value(c(), "select id from 分类 where 名称='O''Brien'").toLongLong();
  // "瓶" is taken, yet the rename succeeds because modify does not check uniqueness.
  EXPECT_EQ(modify_category_value(c(), id, "瓶", "商品类型"), LookupChange::Done);  // modify checks nothing
  EXPECT_EQ(delete_category_value(c(), id), LookupChange::Done);
  // A second delete of the same id finds no row and gives Failed.
  EXPECT_EQ(delete_category_value(c(), id), LookupChange::Failed);
  EXPECT_EQ(modify_category_value(c(), id, "x", "y"), LookupChange::Failed);
}

TEST_F(AccountsTest, HotpotBasesNeedANameAndAnAmount) {
  struct Case {
    const char* name;
    const char* price;
    LookupChange expected;
  };
  const Case cases[] = {
      {"清汤", "12.5", LookupChange::Done}, {"红汤", "abc", LookupChange::BadPrice},
      {"红汤", "", LookupChange::EmptyPrice}, {"红汤", "-3", LookupChange::BadPrice},
      {"", "10", LookupChange::EmptyName},  {"清汤", "10", LookupChange::NameTaken},
      {"O'Brien", "0", LookupChange::Done},
  };
  // A price must be a non-negative amount; "abc" and "-3" give BadPrice, an empty price has its
  // own code, and "0" is accepted. A name already used gives NameTaken.
  for (const Case& k : cases) EXPECT_EQ(add_hotpot_base(c(), k.name, k.price), k.expected) << k.name << " " << k.price;
  const std::int64_t id = first_value(c(), "select id from 锅底 where 锅底='清汤'").toLongLong();
  EXPECT_EQ(modify_hotpot_base(c(), id, "清汤", "abc"), LookupChange::BadPrice);
  EXPECT_EQ(modify_hotpot_base(c(), id, "鸳鸯", "30"), LookupChange::Done);
  // Modify replaced both the name and the price; concat shows them together as 鸳鸯/30.
  EXPECT_EQ(first_value(c(), "select concat(锅底,'/',价格) from 锅底 where id=?", {db::Value::integer(id)}), "鸳鸯/30");
  EXPECT_EQ(delete_hotpot_base(c(), id), LookupChange::Done);
  // Of the two bases added, the renamed one was deleted, leaving O'Brien.
  EXPECT_EQ(first_value(c(), "select count(*) from 锅底"), "1");
}

}  // namespace
