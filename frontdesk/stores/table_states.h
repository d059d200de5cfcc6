#pragma once
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The states of a dining table (桌台.状态) and the rules the floor applies to them, without
// widgets or database.

enum class TableState { Free, InUse, Overtime, Reserved, Disabled };

// The stored text of a state: "虚席以待", "使用中", "超时了", "预留中", "停用中".
QString table_state_text(TableState state);
// The state a stored text names exactly; nullopt for any other text (such a table has no icon).
std::optional<TableState> table_state_from_text(const QString& text);
// The number of the state's picture in skin/zhuohao_skin (1.png to 5.png).
int table_state_picture(TableState state);
// In use or overtime: a party sits at it and its bill is open.
bool table_is_open(TableState state);

// The open time a free table carries in 桌台.时间.
inline constexpr const char* kFreeTableTime = "100年1月1日";

// The open time stored in 桌台.时间 ("2014年05月24日09时05分03秒", also without leading zeros or
// without the time of day); nullopt when the text is no such date.
std::optional<QDateTime> parse_open_time(const QString& text);
// Whole minutes from the open time to now, cut toward zero (30 minutes 59 seconds is 30).
long long elapsed_minutes(const QDateTime& opened, const QDateTime& now);
// The state a redraw writes for a table open this many minutes under the time limit
// (设置限时): in use past the limit becomes overtime, overtime under it becomes in use again;
// nullopt when the state stays (exactly at the limit it always stays).
std::optional<TableState> overtime_change(TableState state, long long elapsed, long long limit);

// The area whose tables the floor shows: the chosen one for the super administrator, the
// operator's own otherwise, whichever button he clicked.
QString floor_area_in_force(const QString& role, const QString& chosen_area, const QString& user_area);
// The positions (from 1) of the floor's area buttons an operator may not use: the first three
// areas are "一区", "二区", "三区"; an operator of one of them keeps only his own. None for the
// super administrator or for another area.
std::vector<int> limited_area_buttons(const QString& role, const QString& user_area);

// The order window's reserve (预留) and disable (停用) buttons: both take a free table out
// of use and give it back, the caption telling which way ("闲置" means give it back).
enum class TableToggle { Reserve, Disable };
struct ToggleStep {
  enum Kind { Change, Refuse, Nothing } kind = Nothing;
  TableState from = TableState::Free;  // the state the table must still be in
  TableState to = TableState::Free;
  QString caption;  // the button's caption afterwards
};
// What a click does for the table state shown on the floor's panel and the button's caption.
ToggleStep decide_toggle(TableToggle toggle, const QString& state, const QString& caption);
