#pragma once
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

// How long a balloon stays unless its caller says otherwise.
inline constexpr int kBalloonTipMs = 10000;

// The program's balloon tip: one at a time, a short text in a small frame at a point of the
// screen, drawn above the controls of the window it belongs to. It goes after shown_ms, when it
// is clicked, when another replaces it or when the window it belongs to hides. Asked for while
// its window is hidden (a window being built), it waits for the window to be on screen and its
// time counts from then; a later ask replaces the waiting one.
void show_balloon_tip(QWidget* window, QPoint global_pos, const QString& text, int shown_ms = kBalloonTipMs);

// Forgets a balloon still waiting for this window to show (an opening that never showed it).
void drop_waiting_balloon_tip(QWidget* window);

// Makes the balloon stand in this window, hidden, from its creation on (the window's form has a
// balloon tip); one shown or waiting for another window is left where it is.
void seat_balloon_tip(QWidget* window);

// The balloon on screen now, or null.
QLabel* visible_balloon_tip();
