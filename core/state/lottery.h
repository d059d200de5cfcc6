#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// The prize draw without its page: the shop's draw setting, the pick, the draw counter of this
// PC, the turning wheel and the prize ticket.

// 抽奖 of the settings row: "excluded|special draw number|favoured". Prize n belongs to a
// field when its digit occurs in it ("12" lists 1 and 2).
struct LotterySettings {
  QString excluded;
  int special_draw = -1;  // -1: no special draw
  QString favoured;
};
// Fields missing from the text count as empty; an empty or missing special draw number is -1.
LotterySettings parse_lottery_settings(const QString& text);

// The prizes 1 to 8 this draw may give, in ascending order: the favoured ones when the counter
// (after this draw) is the special draw number, else those not excluded.
QList<int> lottery_candidates(const LotterySettings& settings, int counter);

// Picks a number from 1 to count.
using PrizePicker = std::function<int(int count)>;
// Uniform, from a generator seeded once from the clock.
PrizePicker clock_seeded_picker();
// The prize of a draw; 0 when no prize can be drawn.
int draw_lottery_prize(const LotterySettings& settings, int counter, const PrizePicker& pick);

// 次数 of [抽奖] in the INI file: raised by one and read back (so an unwritable file leaves the
// counter as it was). A missing or non-numeric value counts as 0.
int read_draw_counter(const QString& ini_file);
int advance_draw_counter(const QString& ini_file);
// The counter as it stands in the file, for the page's label: empty when missing.
QString read_draw_counter_text(const QString& ini_file);

// The 3x3 grid: the item (1 to 9, reading order) of a wheel position (1 to 8, the prize), and the
// picture (skin/cj/n.png) an item shows. Item 5, the centre, is the draw button.
constexpr int kLotteryDrawItem = 5;
int lottery_item_of_position(int position);
int lottery_picture_of_item(int item);

// One tick of the turning wheel. The speed starts at -10 and grows by 0.3 a tick, held as a
// 32-bit float as the shop's wheel always turned; the wheel stops on the prize once the speed
// passed 12 (from the 74th tick on).
constexpr float kLotteryStartSpeed = -10.0f;
struct LotteryStep {
  int highlight = 0;    // the item to select
  int interval_ms = 0;  // until the next tick
  bool stopped = false;
};
LotteryStep step_lottery_wheel(float& speed, int& position, int prize);

// The prize ticket for the prize, dated at the moment the wheel stopped (CR LF lines).
QString lottery_ticket_text(int prize, const QDateTime& stopped_at);
