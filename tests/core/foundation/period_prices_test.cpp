/*
 * Tests choose_period_prices and period_price_label. Every case starts from one record with bands
 * on (noon 11-14, evening 17-21, three prices per band plus a fallback set) and changes a single
 * field, so each expectation isolates one rule. The cases expect the band end to be inclusive for
 * its whole hour, noon to be checked before evening when the bands overlap, and a price string
 * with only two fields to be skipped for the next choice.
 */
#include <gtest/gtest.h>

#include "core/state/period_prices.h"

namespace {

SettingsRecord bands() {
  SettingsRecord s;
  s.循环时间 = "是";
  s.中午时间 = "11-14";
  s.晚上时间 = "17-21";
  s.中午价格 = "25-45-20";
  s.晚上价格 = "30-55-25";
  s.其他价格 = "28-48-18";
  return s;
}

// Joins the three prices with dashes, or gives "none" when no choice is returned, so each case
// compares one string.
QString prices_at(const SettingsRecord& s, int hour) {
  const auto p = choose_period_prices(s, hour);
  return p ? p->elder + "-" + p->adult + "-" + p->child : "none";
}

}  // namespace

TEST(PeriodPrices, BandsByHour) {
  const SettingsRecord normal = bands();
  SettingsRecord overlapping = bands();
  overlapping.晚上时间 = "13-21";
  SettingsRecord twoFieldNoon = bands();
  twoFieldNoon.中午价格 = "25-45";
  SettingsRecord twoFieldNoonOverEvening = twoFieldNoon;
  twoFieldNoonOverEvening.晚上时间 = "11-21";
  SettingsRecord off = bands();
  off.循环时间 = "否";
  SettingsRecord noOther = bands();
  noOther.其他价格 = "";
  SettingsRecord shortOther = bands();
  shortOther.其他价格 = "28-48";
  SettingsRecord wordHours = bands();
  wordHours.中午时间 = "noon-x";  // reads as 0-0
  SettingsRecord oneHour = bands();
  // A band with no second hour falls back: hour 14 then gets the other prices.
  oneHour.中午时间 = "14";  // a band needs two hours

  struct Case {
    const char* what;
    const SettingsRecord* settings;
    int hour;
    const char* prices;
  } cases[] = {
      {"14:59 noon", &normal, 14, "25-45-20"},
      {"11:00 noon", &normal, 11, "25-45-20"},
      {"15:00 other", &normal, 15, "28-48-18"},
      {"21:30 evening", &normal, 21, "30-55-25"},
      {"22:00 other", &normal, 22, "28-48-18"},
      {"overlap: noon wins", &overlapping, 13, "25-45-20"},
      {"overlap after noon", &overlapping, 15, "30-55-25"},
      {"two-field noon prices: other", &twoFieldNoon, 12, "28-48-18"},
      {"two-field noon prices: evening tried", &twoFieldNoonOverEvening, 12, "30-55-25"},
      {"bands off: other at noon", &off, 12, "28-48-18"},
      {"bands off: other in the evening", &off, 19, "28-48-18"},
      {"no other prices, no band: nothing", &noOther, 3, "none"},
      {"no other prices, in a band", &noOther, 12, "25-45-20"},
      {"other prices with two fields: nothing", &shortOther, 3, "none"},
      {"hours that are words read as 0", &wordHours, 0, "25-45-20"},
      {"hours that are words read as 0 (1 o'clock)", &wordHours, 1, "28-48-18"},
      {"one hour only is no band", &oneHour, 14, "28-48-18"},
  };
  for (const Case& c : cases) EXPECT_EQ(prices_at(*c.settings, c.hour), c.prices) << c.what;
}

TEST(PeriodPrices, FieldsStayAsTheyStandWhileTheLabelShowsTwoDecimals) {
  SettingsRecord s = bands();
  // Hour 3 lies in neither band, so the other prices are chosen.
  const auto p = choose_period_prices(s, 3);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->elder, "28");
  EXPECT_EQ(p->adult, "48");
  EXPECT_EQ(p->child, "18");
  EXPECT_EQ(period_price_label(*p), "当前时段价格：老人价格；28.00元  成人价格；48.00元  儿童价格；18.00元");
  // Text that does not read as a number, and empty text, both show as 0.00.
  EXPECT_EQ(period_price_label({"12.5", "x", ""}), "当前时段价格：老人价格；12.50元  成人价格；0.00元  儿童价格；0.00元");
}
