/*
 * Tests the round trip between the settings pages' typed SettingsValues and the single 设置 row with
 * id 1, on a schema freshly brought up by upgrade_schema. compose_settings_values turns the values
 * into column texts, save_settings_row writes them, and read_settings_row with settings_values_of
 * reads them back. The tests also pin the stored form of composite columns, whose parts are joined
 * by '|' or '-' and whose switches are stored as 是 or 否. They check that a composite with too few
 * parts falls back to its page's defaults, and that settings_to_save keeps the opened text for
 * each field it refuses.
 */
#include <gtest/gtest.h>

#include <functional>

#include "backoffice/stores/settings_save.h"
#include "backoffice/stores/settings_values.h"
#include "core/database/schema_upgrade.h"
#include "core/state/settings_store.h"
#include "test_db.h"
#include "test_helpers.h"

// The settings pages' typed values and the 设置 row they are composed into.
namespace {

class SettingsValuesTest : public ::testing::Test {
 protected:
  // upgrade_schema returns an empty string on success; after it, read_settings_row is expected to
  // find the row that the other helpers read and update.
  void SetUp() override { ASSERT_EQ(upgrade_schema(conn.get()), ""); }
  db::Connection& c() { return *conn; }
  // A missing row fails the test but still returns defaults, so the caller's comparisons run.
  SettingsValues stored_values() {
    const auto row = read_settings_row(c());
    EXPECT_TRUE(row.has_value());
    return row ? settings_values_of(*row) : SettingsValues{};
  }
  void write_column(const QString& column, const QString& value) {
    // Only the column name is spliced into the SQL; the value is bound as a parameter, so quotes
    // and backslashes in it need no escaping.
    ASSERT_TRUE(c().run("update 设置 set `" + column + "`=? where id=1", {value})) << c().last_error().toStdString();
  }
  TestDatabase database;
  std::unique_ptr<db::Connection> conn = database.connect();
};

// Each page's value unlike the defaults, with quotes, backslashes, GBK text and empty fields.
const GeneralSettings kGeneral = [] {
  GeneralSettings g;
  g.店名 = "O'Brien\\運店";
  g.联系电话 = "0571-'88'";
  g.qq号码 = "12345";
  g.设置限时 = "180";
  g.押金 = "20.00";
  g.餐具 = "2";
  g.积分 = "1";
  g.锅底金额 = "12.5";
  // The switch is off here, so the 锅底 column stores "12.5|否" as checked below.
  g.一桌一锅底 = false;
  g.帮助提示 = true;
  g.无限库存 = true;
  g.新版提示 = true;
  g.托盘提示 = true;
  g.循环时间 = true;
  g.其他价格 = {"10", "20", "5"};
  // The empty third price must survive the round trip, stored as "25-45-".
  g.中午价格 = {"25", "45", ""};
  g.晚上价格 = {"30", "55.5", "25"};
  g.中午时间 = {"11", "14"};
  g.晚上时间 = {"17", ""};
  return g;
}();
const MailSettings kMail = {"qq", "25", "a@qq.com", "p'w\\d", "boss@qq.com", "日报", "22:00:00", true, false, true};
// Three pairs of switch and copy count, stored together as "是|2|否|0|是|3".
const PrintSettings kPrint = {{true, "2"}, {false, "0"}, {true, "3"}};
const TemplateSettings kTemplates = {"$店名$\r\n'引号'\r\n反\\斜\r\n", ""};
// The trailing empty field must survive, stored as "1,2|7|".
const LotterySettings kLottery = {"1,2", "7", ""};

TEST_F(SettingsValuesTest, EachPagesValueComesBackFromTheRowAndLeavesTheOtherPagesAsTheyWere) {
  struct Case {
    const char* page;
    std::function<void(SettingsValues&)> set;
  };
  const Case cases[] = {
      {"基本设置", [](SettingsValues& v) { v.general = kGeneral; }},
      {"发送信息", [](SettingsValues& v) { v.mail = kMail; }},
      {"打印设置", [](SettingsValues& v) { v.print = kPrint; }},
      {"打印模板", [](SettingsValues& v) { v.templates = kTemplates; }},
      {"抽奖设置", [](SettingsValues& v) { v.lottery = kLottery; }},
      {"every page back at the defaults", [](SettingsValues& v) { v = SettingsValues{}; v.general.设置限时 = "0"; }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.page);
    // Each case starts from what is already stored, so the values set by earlier cases stay in
    // place, and comparing every page shows that saving one page leaves the others as they were.
    SettingsValues values = stored_values();
    k.set(values);
    const SettingsSaveResult saved = save_settings_row(c(), compose_settings_values(values));
    ASSERT_TRUE(saved.saved) << saved.error.toStdString();
    const SettingsValues back = stored_values();
    EXPECT_EQ(back.general, values.general);
    EXPECT_EQ(back.mail, values.mail);
    EXPECT_EQ(back.print, values.print);
    EXPECT_EQ(back.templates, values.templates);
    EXPECT_EQ(back.lottery, values.lottery);
  }
}

TEST_F(SettingsValuesTest, TheColumnsHoldTheFieldsInTheirStoredForm) {
  const SettingsValues values{kGeneral, kMail, kPrint, kTemplates, kLottery};
  ASSERT_TRUE(save_settings_row(c(), compose_settings_values(values)).saved);
  const std::pair<const char*, const char*> columns[] = {
      {"其他价格", "10-20-5"},         {"中午价格", "25-45-"},      {"晚上时间", "17-"},
      {"循环时间", "是"},              {"锅底", "12.5|否"},         {"打印", "是|2|否|0|是|3"},
      {"抽奖", "1,2|7|"},              {"模板", "$店名$\r\n'引号'\r\n反\\斜\r\n"},
      {"邮件", "qq|25|a@qq.com|p'w\\d|boss@qq.com|日报|22:00:00|是|否|是"}, {"设置限时", "180"},
  };
  // Reads each column's raw text, bypassing settings_values_of, so the stored form itself is
  // checked.
  for (const auto& [column, stored] : columns)
    EXPECT_EQ(first_value(c(), QString("select `%1` from 设置 where id=1").arg(column)), QString::fromUtf8(stored)) << column;
}

TEST_F(SettingsValuesTest, ACompositeWithTooFewFieldsShowsThePagesDefaults) {
  const std::pair<const char*, const char*> short_columns[] = {
      {"打印", ""}, {"邮件", "qq|25"}, {"抽奖", "1,2"}, {"其他价格", "10-20"}, {"中午时间", "11"}, {"锅底", "10"}};
  for (const auto& [column, value] : short_columns) write_column(column, value);
  const SettingsValues shown = stored_values();
  EXPECT_EQ(shown.print, PrintSettings{});
  EXPECT_EQ(shown.mail, MailSettings{});
  EXPECT_EQ(shown.lottery, LotterySettings{});
  // With only two of three parts, 其他价格 falls back to a triple whose first part is "0" and whose
  // other parts are empty.
  EXPECT_EQ(shown.general.其他价格, (PriceTriple{"0", "", ""}));
  EXPECT_EQ(shown.general.中午时间, BandHours{});
  // 锅底 without its switch reads the switch as the order window does: on.
  EXPECT_EQ(shown.general.锅底金额, "10");
  EXPECT_TRUE(shown.general.一桌一锅底);
  // An empty switch after the '|' reads as off: "10|" gives false, unlike "10", which has no
  // switch and reads as on.
  write_column("锅底", "10|");
  EXPECT_FALSE(stored_values().general.一桌一锅底);
}

TEST_F(SettingsValuesTest, ARefusedFieldIsNamedByItsColumnAndTakesBackOnlyItsStoredText) {
  SettingsValues opened{kGeneral, kMail, kPrint, kTemplates, kLottery};
  opened.general.中午价格.child = "20";
  opened.general.晚上时间.end = "21";
  // The opened values must pass the check with no limits, so only the edits below can cause
  // refusals.
  ASSERT_TRUE(check_settings_values(opened, {}).empty());
  SettingsValues edited = opened;
  edited.mail.端口 = "x";
  edited.mail.标题 = "周报";
  edited.general.店名 = QString(60, QChar(u'店'));
  ColumnLimits limits;
  // The 60-character 店名 exceeds this limit.
  limits["店名"] = {50, 100};
  const SettingsToSave to_save = settings_to_save(edited, opened, limits);
  ASSERT_EQ(to_save.refused.size(), 2u);
  // The non-numeric 端口 is refused as field 1 of the 邮件 composite, and 店名 as field 0 of its own
  // column; 邮件 comes first in the list.
  EXPECT_EQ(to_save.refused[0].fields, (std::vector<SettingsField>{{"邮件", 1}}));
  EXPECT_EQ(to_save.refused[1].fields, (std::vector<SettingsField>{{"店名", 0}}));
  // Only refused fields revert: 端口 takes back its opened "25", while 标题 keeps its edit "周报".
  EXPECT_EQ(to_save.values.mail.端口, "25");
  EXPECT_EQ(to_save.values.mail.标题, "周报");
  EXPECT_EQ(to_save.values.general.店名, opened.general.店名);
}

}  // namespace
