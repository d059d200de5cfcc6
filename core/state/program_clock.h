#pragma once
#include <QDateTime>

#include <functional>

// The local time as the main window's timer and price bands read it. Tests put a clock of
// their own in place; an empty function brings the real clock back.
QDateTime program_now();
void set_program_clock(std::function<QDateTime()> clock);
