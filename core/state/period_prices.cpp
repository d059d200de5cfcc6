/*
 * Picks a price triple by the hour from the settings' noon and evening bands, falling back to the
 * other prices, and formats a triple as a label.
 */
#include "core/state/period_prices.h"

#include <QStringList>

#include "helpers.h"

namespace {

constexpr double kTolerance = 0.0000001;

bool hour_in_band(const QString& hours, int hour) {
  const QStringList bounds = hours.split('-');
  if (bounds.size() < 2) return false;
  const double first = text_to_number(bounds[0]);
  const double last = text_to_number(bounds[1]);
  // Bounds are inclusive: band "11-14" holds hours 11 through 14, and a text without "-" holds
  // none.
  return hour >= first - kTolerance && hour <= last + kTolerance;
}

std::optional<PriceTriple> triple_of(const QString& prices) {
  const QStringList fields = prices.split('-');
  // Fewer than three "-"-separated fields give nothing, so a malformed band price falls through to
  // the next choice.
  if (prices.isEmpty() || fields.size() < 3) return std::nullopt;
  return PriceTriple{fields[0], fields[1], fields[2]};
}

}  // namespace

std::optional<PriceTriple> choose_period_prices(const SettingsRecord& settings, int hour) {
  if (settings.循环时间 == "是") {
    if (hour_in_band(settings.中午时间, hour))
      if (auto noon = triple_of(settings.中午价格)) return noon;
    if (hour_in_band(settings.晚上时间, hour))
      if (auto evening = triple_of(settings.晚上价格)) return evening;
  }
  return triple_of(settings.其他价格);
}

QString period_price_label(const PriceTriple& prices) {
  const auto money = [](const QString& field) { return QString::asprintf("%.2f", text_to_number(field)); };
  return "当前时段价格：老人价格；" + money(prices.elder) + "元  成人价格；" + money(prices.adult) + "元  儿童价格；" +
         money(prices.child) + "元";
}
