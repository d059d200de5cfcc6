/*
 * Tests the table-state helpers with table-driven cases and no database. It covers the mapping
 * between state texts, the enum, picture numbers and openness, and parsing of the Chinese
 * open-time text. It also covers whole elapsed minutes, overtime transitions, operator area
 * limits, the reserve and disable toggle decisions, and the state panel texts built from a bill
 * row. Each expectation states the rule the tested function keeps.
 */
#include <gtest/gtest.h>

#include "frontdesk/stores/state_panel.h"
#include "frontdesk/stores/table_states.h"

namespace {

// Builds local times from literal "yyyy-MM-dd HH:mm:ss" text.
QDateTime at(const char* text) { return QDateTime::fromString(text, "yyyy-MM-dd HH:mm:ss"); }

}  // namespace

TEST(TableStates, TextsAndPicturesOfTheFiveStates) {
  const struct {
    const char* text;
    TableState state;
    int picture;
    bool open;
  } cases[] = {
      {"虚席以待", TableState::Free, 1, false},     {"使用中", TableState::InUse, 2, true},
      {"超时了", TableState::Overtime, 3, true},    {"预留中", TableState::Reserved, 4, false},
      {"停用中", TableState::Disabled, 5, false},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(table_state_from_text(c.text), c.state) << c.text;
    EXPECT_EQ(table_state_text(c.state), c.text);
    EXPECT_EQ(table_state_picture(c.state), c.picture);
    EXPECT_EQ(table_is_open(c.state), c.open);
  }
  // Matching is exact. A trailing space, another word for free, or English gives no state.
  for (const char* other : {"", "使用中 ", "空闲", "free"}) EXPECT_FALSE(table_state_from_text(other)) << other;
}

TEST(TableStates, OpenTimesAreReadFromTheChineseForm) {
  const struct {
    const char* text;
    const char* expected;  // empty: no date
  } cases[] = {
      {"2014年05月24日09时05分03秒", "2014-05-24 09:05:03"},
      {"2014年5月4日9时5分3秒", "2014-05-04 09:05:03"},
      {"100年1月1日", "0100-01-01 00:00:00"},
      {" 2014年05月24日09时05分03秒 ", "2014-05-24 09:05:03"},
      {"", ""},
      {"abc", ""},
      {"2014-05-24 09:05:03", ""},
      {"2014年13月01日09时05分03秒", ""},
      {"2014年02月30日", ""},
      {"2014年05月24日25时05分03秒", ""},
      {"2014年05月", ""},
      {"2014年05月24日09时05分03", ""},
      {"2014年05月24日09时05分03秒0", ""},
      {"99999999999年1月1日", ""},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_open_time(c.text);
    if (QString(c.expected).isEmpty()) {
      EXPECT_FALSE(parsed) << c.text;
    } else {
      ASSERT_TRUE(parsed) << c.text;
      EXPECT_EQ(parsed->toString("yyyy-MM-dd HH:mm:ss"), c.expected) << c.text;
    }
  }
}

TEST(TableStates, ElapsedMinutesAreWholeMinutesCutTowardZero) {
  const QDateTime opened = at("2014-05-24 12:00:00");
  const struct {
    int seconds;
    long long minutes;
  } cases[] = {{0, 0}, {59, 0}, {60, 1}, {30 * 60 + 59, 30}, {31 * 60, 31}, {-30, 0}, {-61, -1}, {86400, 1440}};
  for (const auto& c : cases) EXPECT_EQ(elapsed_minutes(opened, opened.addSecs(c.seconds)), c.minutes) << c.seconds;
  // The last millisecond before a whole minute is still the minute before.
  EXPECT_EQ(elapsed_minutes(opened, opened.addMSecs(31 * 60000 - 1)), 30);
}

TEST(TableStates, OvertimeIsMarkedPastTheLimitAndTakenBackUnderIt) {
  const struct {
    TableState state;
    long long elapsed, limit;
    std::optional<TableState> to;
  } cases[] = {
      {TableState::InUse, 31, 30, TableState::Overtime}, {TableState::InUse, 30, 30, std::nullopt},
      {TableState::InUse, 29, 30, std::nullopt},         {TableState::Overtime, 30, 30, std::nullopt},
      {TableState::Overtime, 31, 60, TableState::InUse}, {TableState::Overtime, 61, 60, std::nullopt},
      {TableState::Free, 999, 30, std::nullopt},         {TableState::Reserved, 999, 30, std::nullopt},
      {TableState::Disabled, 999, 30, std::nullopt},     {TableState::InUse, 1, 0, TableState::Overtime},
  };
  for (const auto& c : cases)
    EXPECT_EQ(overtime_change(c.state, c.elapsed, c.limit), c.to)
        << table_state_text(c.state).toStdString() << " " << c.elapsed << "/" << c.limit;
}

TEST(TableStates, AnOperatorKeepsOnlyTheButtonOfHisArea) {
  const struct {
    const char* role;
    const char* area;
    std::vector<int> disabled;
    const char* shown;  // with "三区" chosen
  } cases[] = {
      {"操作员", "一区", {2, 3}, "一区"}, {"操作员", "二区", {1, 3}, "二区"}, {"操作员", "三区", {1, 2}, "三区"},
      {"操作员", "四区", {}, "四区"},     {"操作员", "", {}, ""},             {"超级管理员", "二区", {}, "三区"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limited_area_buttons(c.role, c.area), c.disabled) << c.role << c.area;
    EXPECT_EQ(floor_area_in_force(c.role, "三区", c.area), c.shown) << c.role << c.area;
  }
}

TEST(TableStates, ReserveAndDisableToggles) {
  using K = ToggleStep::Kind;
  const struct {
    TableToggle toggle;
    const char* state;
    const char* caption;
    K kind;
    TableState from, to;
    const char* caption_after;
  } cases[] = {
      {TableToggle::Reserve, "虚席以待", "预留", K::Change, TableState::Free, TableState::Reserved, "闲置"},
      {TableToggle::Reserve, "预留中", "闲置", K::Change, TableState::Reserved, TableState::Free, "预留"},
      {TableToggle::Disable, "虚席以待", "停用", K::Change, TableState::Free, TableState::Disabled, "闲置"},
      {TableToggle::Disable, "停用中", "闲置", K::Change, TableState::Disabled, TableState::Free, "停用"},
      {TableToggle::Reserve, "停用中", "闲置", K::Refuse, {}, {}, ""},
      {TableToggle::Reserve, "使用中", "预留", K::Refuse, {}, {}, ""},
      {TableToggle::Reserve, "超时了", "预留", K::Refuse, {}, {}, ""},
      {TableToggle::Disable, "预留中", "停用", K::Refuse, {}, {}, ""},
      {TableToggle::Disable, "使用中", "停用", K::Refuse, {}, {}, ""},
      {TableToggle::Disable, "超时了", "闲置", K::Refuse, {}, {}, ""},
      {TableToggle::Reserve, "虚席以待", "闲置", K::Nothing, {}, {}, ""},
      {TableToggle::Reserve, "预留中", "预留", K::Nothing, {}, {}, ""},
      {TableToggle::Disable, "虚席以待", "闲置", K::Nothing, {}, {}, ""},
      {TableToggle::Reserve, "", "预留", K::Nothing, {}, {}, ""},
  };
  for (const auto& c : cases) {
    const ToggleStep step = decide_toggle(c.toggle, c.state, c.caption);
    EXPECT_EQ(step.kind, c.kind) << c.state << " " << c.caption;
    // Only a Change step carries from, to and a new caption.
    if (c.kind != K::Change) continue;
    EXPECT_EQ(step.from, c.from);
    EXPECT_EQ(step.to, c.to);
    EXPECT_EQ(step.caption, c.caption_after);
  }
}

TEST(StatePanel, TextsOfAnOpenTableAndOfAFreeOne) {
  PanelData open{"7", "A01", "20140524090503", "2014年05月24日09时05分03秒", "使用中", std::nullopt};
  // A row is a shared column-name-to-index hash plus values. Here 锅底 is empty and 老人 is null; both
  // show as zero.
  db::Row bill(std::make_shared<QHash<QString, int>>(QHash<QString, int>{
                   {"酒水", 0}, {"押金", 1}, {"餐具", 2}, {"成老童", 3}, {"锅底", 4}, {"老人", 5}, {"成人", 6}, {"儿童", 7}}),
               {QString("1234567.89"), QString("20"), QString("6"), QString("134.5"), QString(""), std::nullopt,
                QString("2"), QString("0")});
  open.bill = bill;
  // 09:36:02 minus 09:05:03 is 30 min 59 s, cut to "30分".
  const PanelTexts t = panel_texts(open, at("2014-05-24 09:36:02"));
  EXPECT_EQ(t.serial, "20140524090503");
  EXPECT_EQ(t.name, "A01");
  EXPECT_EQ(t.state, "使用中");
  EXPECT_EQ(t.open_time, "2014年05月24日09时05分03秒");
  EXPECT_EQ(t.minutes, "30分");
  EXPECT_EQ(t.drinks, "1234567.89");
  EXPECT_EQ(t.deposit, "20.00");
  EXPECT_EQ(t.tableware, "6.00");
  EXPECT_EQ(t.persons_amount, "134.50");
  EXPECT_EQ(t.hotpot, "0.00");
  EXPECT_EQ(t.elder, "0 人");
  EXPECT_EQ(t.adult, "2 人");
  EXPECT_EQ(t.child, "0 人");
  // The total is 酒水+押金+餐具+成老童+锅底: 1234567.89+20+6+134.5+0 gives 1234728.39.
  EXPECT_EQ(t.total, "1234728.39");  // exact, not narrowed to a float

  // A free table with no bill shows no open time or minutes, even though "100年1月1日" parses, and
  // every amount and count shows zero.
  const PanelData free_table{"8", "A02", "", "100年1月1日", "虚席以待", std::nullopt};
  const PanelTexts f = panel_texts(free_table, at("2014-05-24 09:36:02"));
  EXPECT_EQ(f.open_time, "");
  EXPECT_EQ(f.minutes, "");
  for (const QString& amount : {f.drinks, f.deposit, f.tableware, f.persons_amount, f.hotpot, f.total})
    EXPECT_EQ(amount, "0.00");
  for (const QString& people : {f.elder, f.adult, f.child}) EXPECT_EQ(people, "0 人");
}
