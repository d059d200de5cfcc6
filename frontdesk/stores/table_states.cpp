#include "frontdesk/stores/table_states.h"

#include <array>
#include <cmath>

namespace {

struct StateEntry {
  TableState state;
  const char* text;
  int picture;
};
constexpr StateEntry kStates[] = {
    {TableState::Free, "虚席以待", 1},     {TableState::InUse, "使用中", 2},    {TableState::Overtime, "超时了", 3},
    {TableState::Reserved, "预留中", 4}, {TableState::Disabled, "停用中", 5},
};

// The texts decoded once: a redraw compares hundreds of them.
const std::array<QString, 5>& state_texts() {
  static const std::array<QString, 5> texts = [] {
    std::array<QString, 5> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = QString::fromUtf8(kStates[i].text);
    return t;
  }();
  return texts;
}

const StateEntry& entry(TableState state) {
  for (const StateEntry& e : kStates)
    if (e.state == state) return e;
  return kStates[0];
}

const QString kSuperAdministrator = QStringLiteral("超级管理员");
const QString kReleaseCaption = QStringLiteral("闲置");

}  // namespace

QString table_state_text(TableState state) { return state_texts()[static_cast<size_t>(entry(state).picture - 1)]; }

std::optional<TableState> table_state_from_text(const QString& text) {
  for (size_t i = 0; i < state_texts().size(); ++i)
    if (text == state_texts()[i]) return kStates[i].state;
  return std::nullopt;
}

int table_state_picture(TableState state) { return entry(state).picture; }

bool table_is_open(TableState state) { return state == TableState::InUse || state == TableState::Overtime; }

std::optional<QDateTime> parse_open_time(const QString& text) {
  // Numbers each closed by its marker, in this order; the time of day may be missing.
  static const QString kMarkers = QStringLiteral("年月日时分秒");
  int parts[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  int value = -1;
  for (const QChar c : text.trimmed()) {
    if (c.isDigit()) {
      if (value > 99999) return std::nullopt;
      value = (value < 0 ? 0 : value * 10) + c.digitValue();
      continue;
    }
    if (count >= 6 || value < 0 || c != kMarkers[count]) return std::nullopt;
    parts[count++] = value;
    value = -1;
  }
  if (value >= 0 || count < 3) return std::nullopt;
  const QDate date(parts[0], parts[1], parts[2]);
  const QTime time(parts[3], parts[4], parts[5]);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // A plain wall-clock value: the text names no zone, and a zone lookup per table is slow.
  return QDateTime(date, time, Qt::UTC);
}

long long elapsed_minutes(const QDateTime& opened, const QDateTime& now) {
  // The allowance keeps a whole minute that a rounding of days would put just below it.
  // Wall-clock fields, as the stored text holds them: no time-zone conversion per table.
  const double msecs = static_cast<double>(opened.date().daysTo(now.date())) * 86400000.0 +
                       static_cast<double>(opened.time().msecsTo(now.time()));
  const double minutes = msecs / 60000.0 + 0.000005787;
  return static_cast<long long>(std::trunc(minutes));
}

std::optional<TableState> overtime_change(TableState state, long long elapsed, long long limit) {
  if (state == TableState::InUse && elapsed > limit) return TableState::Overtime;
  if (state == TableState::Overtime && elapsed < limit) return TableState::InUse;
  return std::nullopt;
}

QString floor_area_in_force(const QString& role, const QString& chosen_area, const QString& user_area) {
  return role == kSuperAdministrator ? chosen_area : user_area;
}

std::vector<int> limited_area_buttons(const QString& role, const QString& user_area) {
  if (role == kSuperAdministrator) return {};
  if (user_area == QStringLiteral("一区")) return {2, 3};
  if (user_area == QStringLiteral("二区")) return {1, 3};
  if (user_area == QStringLiteral("三区")) return {1, 2};
  return {};
}

ToggleStep decide_toggle(TableToggle toggle, const QString& state, const QString& caption) {
  const TableState away = toggle == TableToggle::Reserve ? TableState::Reserved : TableState::Disabled;
  const QString take_caption = toggle == TableToggle::Reserve ? QStringLiteral("预留") : QStringLiteral("停用");
  const std::optional<TableState> now = table_state_from_text(state);
  if (!now) return {};
  if (*now == TableState::Free && caption == take_caption)
    return {ToggleStep::Change, TableState::Free, away, kReleaseCaption};
  if (*now == away && caption == kReleaseCaption) return {ToggleStep::Change, away, TableState::Free, take_caption};
  // The other way out of use, and open tables, are not this button's to change.
  ToggleStep step;
  if (*now != TableState::Free && *now != away) step.kind = ToggleStep::Refuse;
  return step;
}
