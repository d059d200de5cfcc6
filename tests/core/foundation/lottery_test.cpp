/*
 * Tests the lottery. The setting text has three '|' fields: prizes left out of ordinary draws, the
 * draw counter that triggers the special draw (-1 or empty turns it off), and the prizes that
 * special draw may give. A draw asks a picker to choose among the candidates and yields 0 when
 * none remain. The other tests cover the clock-seeded picker's spread, the counter kept in an ini
 * file, and the clockwise placement of prizes on the grid. They also cover the wheel animation
 * that slows to the prize and the printed ticket.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <set>

#include "core/state/lottery.h"
#include "ini_file.h"

namespace {

// Every pick a draw could make: the prizes reachable with this setting and counter.
std::set<int> reachable_prizes(const QString& setting, int counter) {
  // Picks 1 to 8, each clamped to the count the draw passes in, reach every candidate. A 0 result
  // means no prize and is dropped.
  std::set<int> prizes;
  const LotterySettings s = parse_lottery_settings(setting);
  for (int k = 1; k <= 8; ++k) {
    // For example "1,2|-1|2,3,4" with counter 1 has six candidates, so picks 6, 7 and 8 all give
    // the last one.
    const int prize = draw_lottery_prize(s, counter, [k](int count) { return k <= count ? k : count; });
    if (prize) prizes.insert(prize);
  }
  return prizes;
}

}  // namespace

TEST(Lottery, DrawsFromTheSetting) {
  struct Case {
    const char* setting;
    int counter;  // after this draw
    std::set<int> prizes;
  } cases[] = {
      {"1,2|-1|2,3,4", 1, {3, 4, 5, 6, 7, 8}},
      {"1,2|5|8", 5, {8}},                      // the special draw
      {"1,2|5|8", 6, {3, 4, 5, 6, 7, 8}},       // the next one is ordinary again
      {"1,2|5|8", 4, {3, 4, 5, 6, 7, 8}},
      {"12|-1|", 1, {3, 4, 5, 6, 7, 8}},        // "12" lists 1 and 2; the empty third box still draws
      {"1,2|-1|", 7, {3, 4, 5, 6, 7, 8}},
      {"|-1|", 1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"", 1, {1, 2, 3, 4, 5, 6, 7, 8}},        // every field missing
      {"1,2", 1, {3, 4, 5, 6, 7, 8}},           // special draw missing: off
      {"1,2||3", 0, {3, 4, 5, 6, 7, 8}},        // an empty number is off, not 0
      {"12345678|-1|", 1, {}},                  // nothing left to draw
      {"|3|9", 3, {}},                          // a special draw naming no prize
      {"|3|9", 4, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(reachable_prizes(c.setting, c.counter), c.prizes) << c.setting << " counter " << c.counter;
}

// 6000 draws over six candidates should give about 1000 each; a spread of ±250 is allowed.
TEST(Lottery, TheClockSeededPickerIsUniformOverTheCandidates) {
  const LotterySettings s = parse_lottery_settings("1,2|-1|2,3,4");
  const PrizePicker pick = clock_seeded_picker();
  std::map<int, int> seen;
  constexpr int kDraws = 6000;
  for (int i = 0; i < kDraws; ++i) ++seen[draw_lottery_prize(s, 1, pick)];
  // Exactly six distinct results also shows the draw never returned 0 here.
  ASSERT_EQ(seen.size(), 6u);
  for (const auto& [prize, count] : seen) {
    EXPECT_GE(prize, 3);
    EXPECT_NEAR(count, kDraws / 6, kDraws / 6 / 4) << prize;
  }
}

TEST(Lottery, CounterIsRaisedInTheFileAndReadBack) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("update.ini");
  // A missing file reads as 0. advance_draw_counter writes the raised value and returns it.
  EXPECT_EQ(read_draw_counter(ini), 0);
  EXPECT_EQ(advance_draw_counter(ini), 1);
  write_ini_value("下载", "版本", "2.0", ini);
  write_ini_value("抽奖", "次数", "41", ini);
  EXPECT_EQ(advance_draw_counter(ini), 42);
  EXPECT_EQ(read_ini_value("抽奖", "次数", ini), "42");
  EXPECT_EQ(read_ini_value("下载", "版本", ini), "2.0");
  write_ini_value("抽奖", "次数", "abc", ini);
  // A count that is not a number restarts the counter from 0, so the next value is 1.
  EXPECT_EQ(advance_draw_counter(ini), 1);
  // A file that cannot be written keeps its count.
  EXPECT_EQ(advance_draw_counter(dir.filePath("missing-folder/update.ini")), 0);
}

TEST(Lottery, GridPlacesThePrizesClockwise) {
  // Positions 1 to 8 run clockwise around the border of a 3×3 grid numbered row by row.
  // lottery_picture_of_item maps each item back to its prize's picture.
  const int items[] = {1, 2, 3, 6, 9, 8, 7, 4};
  for (int p = 1; p <= 8; ++p) {
    EXPECT_EQ(lottery_item_of_position(p), items[p - 1]);
    EXPECT_EQ(lottery_picture_of_item(items[p - 1]), p) << "prize " << p << " shows its own picture";
  }
  EXPECT_EQ(lottery_picture_of_item(kLotteryDrawItem), 9);
}

TEST(Lottery, WheelSlowsDownAndStopsOnThePrize) {
  for (int prize = 1; prize <= 8; ++prize) {
    float speed = kLotteryStartSpeed;
    int position = 1;
    std::vector<LotteryStep> steps;
    for (int tick = 0; tick < 100; ++tick) {
      // Each step moves the highlight one position and slows the wheel. It stops once the slowdown
      // has run its course and the highlight reaches the prize.
      steps.push_back(step_lottery_wheel(speed, position, prize));
      if (steps.back().stopped) break;
    }
    SCOPED_TRACE(prize);
    ASSERT_TRUE(steps.back().stopped);
    EXPECT_GE(steps.size(), 74u);
    EXPECT_LE(steps.size(), 81u);
    EXPECT_EQ(steps.back().highlight, lottery_item_of_position(prize));
    EXPECT_EQ(position, prize % 8 + 1) << "the next draw starts after the prize";
    EXPECT_EQ(steps.front().interval_ms, 220);
    EXPECT_EQ(steps[33].interval_ms, 20);  // speed -0.1: trunc(20.02)
    EXPECT_EQ(steps[34].interval_ms, 20);
    // From the second step on, step i highlights position i mod 8 plus 1, so the wheel never skips
    // a cell.
    for (size_t i = 1; i < steps.size(); ++i)
      EXPECT_EQ(steps[i].highlight, lottery_item_of_position(static_cast<int>(i % 8) + 1));
  }
  // Prize 2 is highlighted on the 74th tick, prize 1 only on the 81st.
  float speed = kLotteryStartSpeed;
  int position = 1;
  int ticks = 0;
  while (!step_lottery_wheel(speed, position, 1).stopped) ++ticks;
  // The stopping step is not counted inside the loop, so 80 failed steps plus the last make 81.
  EXPECT_EQ(ticks + 1, 81);
}

TEST(Lottery, TicketFromTheFixedTemplate) {
  // The ticket is a fixed template with CRLF line ends. Only the padded time and the prize number
  // vary, and the whole text is compared byte for byte as UTF-8.
  const QString ticket = lottery_ticket_text(8, QDateTime(QDate(2014, 5, 4), QTime(9, 5, 3)));
  const QByteArray expected =
      "       抽奖领取票据\r\n===============================\r\n 时间：2014-05-04 09:05:03 \r\n"
      "-------------------------------\r\n         奖      项\r\n-------------------------------\r\n"
      "      奖项为： 8  号\r\n===============================\r\n说明：\r\n\r\n"
      "    本次奖品凭票据领取，本票据\r\n\r\n不记名不挂失，兑换后收回销毁。\r\n\r\n活动奖品以实物为准。\r\n\r\n"
      "===============================\r\n     最终解释权归本店所有 ";
  EXPECT_EQ(ticket.toUtf8(), expected);
}
