/*
 * Answers program_now from a stored function when one is set, and from the system time otherwise.
 */
#include "core/state/program_clock.h"

namespace {
std::function<QDateTime()>& clock_hook() {
  static std::function<QDateTime()> hook;
  return hook;
}
}  // namespace

QDateTime program_now() { return clock_hook() ? clock_hook()() : QDateTime::currentDateTime(); }

void set_program_clock(std::function<QDateTime()> clock) { clock_hook() = std::move(clock); }
