/*
 * Holds the prize draw's logic. The settings text is parsed, the counter chooses between favoured
 * and non-excluded prizes, a picker chooses among those, and the wheel ticks on a speed and
 * position passed by reference until it rests on the prize. The counter lives in an INI file,
 * written and read back on each advance.
 */
#include "core/state/lottery.h"

#include <cmath>
#include <random>

#include "helpers.h"
#include "ini_file.h"

namespace {

constexpr int kPrizes = 8;
constexpr float kSpeedStep = 0.3f;
constexpr float kStopSpeed = 12.0f;
constexpr int kItemOfPosition[kPrizes] = {1, 2, 3, 6, 9, 8, 7, 4};
constexpr int kPictureOfItem[9] = {1, 2, 3, 8, 9, 4, 7, 6, 5};

bool field_lists(const QString& field, int prize) { return field.contains(QString::number(prize)); }

}  // namespace

LotterySettings parse_lottery_settings(const QString& text) {
  const QStringList fields = text.split('|');
  const auto field = [&fields](int n) { return n < fields.size() ? fields[n] : QString(); };
  LotterySettings s;
  s.excluded = field(0);
  const QString special = field(1).trimmed();
  s.special_draw = special.isEmpty() ? -1 : static_cast<int>(text_to_number(special));
  s.favoured = field(2);
  return s;
}

QList<int> lottery_candidates(const LotterySettings& settings, int counter) {
  const bool special = counter == settings.special_draw;
  QList<int> candidates;
  // Example: excluded "37" outside the special draw gives 1, 2, 4, 5, 6, 8.
  for (int prize = 1; prize <= kPrizes; ++prize)
    if (special ? field_lists(settings.favoured, prize) : !field_lists(settings.excluded, prize)) candidates << prize;
  return candidates;
}

PrizePicker clock_seeded_picker() {
  return [](int count) {
    // One generator, shared by every picker this returns, is seeded on the first pick.
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(QDateTime::currentMSecsSinceEpoch()));
    return std::uniform_int_distribution<int>(1, count)(generator);
  };
}

int draw_lottery_prize(const LotterySettings& settings, int counter, const PrizePicker& pick) {
  const QList<int> candidates = lottery_candidates(settings, counter);
  if (candidates.isEmpty()) return 0;
  const int k = pick(static_cast<int>(candidates.size()));
  // A pick outside 1 to count yields 0; with the six candidates above, a pick of 3 gives prize 4.
  return k >= 1 && k <= candidates.size() ? candidates[k - 1] : 0;
}

int read_draw_counter(const QString& ini_file) {
  return static_cast<int>(text_to_number(read_draw_counter_text(ini_file)));
}

QString read_draw_counter_text(const QString& ini_file) { return read_ini_value("抽奖", "次数", ini_file); }

int advance_draw_counter(const QString& ini_file) {
  write_ini_value("抽奖", "次数", QString::number(read_draw_counter(ini_file) + 1), ini_file);
  return read_draw_counter(ini_file);
}

int lottery_item_of_position(int position) {
  // Example: position 4 maps to item 6.
  return position >= 1 && position <= kPrizes ? kItemOfPosition[position - 1] : 0;
}

int lottery_picture_of_item(int item) { return item >= 1 && item <= 9 ? kPictureOfItem[item - 1] : 0; }

LotteryStep step_lottery_wheel(float& speed, int& position, int prize) {
  LotteryStep step;
  step.highlight = lottery_item_of_position(position);
  // Example: at the start speed of -10 the wait is 10*10*2+20 = 220 ms; it shrinks to 20 ms at
  // speed 0 and grows again after that.
  step.interval_ms = static_cast<int>(std::trunc(static_cast<double>(speed) * speed * 2 + 20));
  speed += kSpeedStep;
  // The test uses the position before it advances, so the item highlighted on the stopping tick is
  // the prize's.
  step.stopped = speed > kStopSpeed && position == prize;
  // Positions run 1 to 8 and wrap; any other value restarts at 1.
  position = position >= 1 && position < kPrizes ? position + 1 : 1;
  return step;
}

QString lottery_ticket_text(int prize, const QDateTime& stopped_at) {
  QString ticket = QStringLiteral(
      "       抽奖领取票据\r\n===============================\r\n 时间：{$日期$} \r\n"
      "-------------------------------\r\n         奖      项\r\n-------------------------------\r\n"
      "      奖项为： {$奖项$}  号\r\n===============================\r\n说明：\r\n\r\n"
      "    本次奖品凭票据领取，本票据\r\n\r\n不记名不挂失，兑换后收回销毁。\r\n\r\n活动奖品以实物为准。\r\n\r\n"
      "===============================\r\n     最终解释权归本店所有 ");
  ticket.replace("{$奖项$}", QString::number(prize));
  ticket.replace("{$日期$}", format_local_time(0, stopped_at));
  return ticket;
}
