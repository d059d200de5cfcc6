/*
 * Reads a table row by its 编号 and then, when the table holds a serial, that serial's bill row,
 * into a PanelData. panel_texts turns that data into the panel's texts: the opening time and
 * minutes elapsed, the five bill amounts, the head counts and their total. Callers read first and
 * format second, as often as the clock needs, without querying again.
 */
#include "frontdesk/stores/state_panel.h"

#include "frontdesk/stores/table_states.h"
#include "money.h"

namespace {

void set_error(QString* error, const QString& text) {
  if (error) *error = text;
}

// An empty count shows as zero, so "" gives "0 人" and "3" gives "3 人".
QString people(const QString& count) { return (count.isEmpty() ? QStringLiteral("0") : count) + " 人"; }

}  // namespace

std::optional<PanelData> read_panel_data(db::Connection& conn, long long table_id, QString* error) {
  const auto table = conn.query("select * from `桌台` where 编号=?", {table_id});
  if (!table) {
    set_error(error, conn.last_error());
    return std::nullopt;
  }
  // An empty result means the 编号 matched no row, so the reason goes into *error in place of a
  // server message.
  if (table->empty()) {
    set_error(error, "该桌台已不存在");
    return std::nullopt;
  }
  const db::Row& row = table->rows.front();
  PanelData data{QString::number(table_id), row["桌号"], row["流水"], row["时间"], row["状态"], std::nullopt};
  // A free table has no serial; an empty one must not find the bills that lack one.
  if (data.serial.isEmpty()) return data;
  const auto bill = conn.query("select * from `账单` where 流水=?", {data.serial});
  if (!bill) {
    set_error(error, conn.last_error());
    return std::nullopt;
  }
  // A serial whose bill row is missing leaves bill empty, and every amount is then read from empty
  // text.
  if (!bill->empty()) data.bill = bill->rows.front();
  return data;
}

PanelTexts panel_texts(const PanelData& data, const QDateTime& now) {
  PanelTexts t;
  t.serial = data.serial;
  t.name = data.name;
  t.state = data.state;
  // The free-table time marker shows no time and no minutes. A time that cannot be parsed shows
  // the time but leaves the minutes empty.
  if (data.open_time != QString::fromUtf8(kFreeTableTime)) {
    t.open_time = data.open_time;
    if (const auto opened = parse_open_time(data.open_time))
      t.minutes = QString::number(elapsed_minutes(*opened, now)) + "分";
  }
  const auto bill = [&data](const char* column) { return data.bill ? (*data.bill)[column] : QString(); };
  const Money drinks = Money::from_text(bill("酒水"));
  const Money deposit = Money::from_text(bill("押金"));
  const Money tableware = Money::from_text(bill("餐具"));
  const Money persons = Money::from_text(bill("成老童"));
  const Money hotpot = Money::from_text(bill("锅底"));
  t.drinks = drinks.to_text();
  t.deposit = deposit.to_text();
  t.tableware = tableware.to_text();
  t.persons_amount = persons.to_text();
  t.hotpot = hotpot.to_text();
  t.elder = people(bill("老人"));
  t.adult = people(bill("成人"));
  t.child = people(bill("儿童"));
  // The total adds the five Money values, not their rounded texts.
  t.total = (drinks + deposit + tableware + hotpot + persons).to_text();
  return t;
}
