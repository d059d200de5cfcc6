/*
 * Ending passes through an optional hook before std::exit, so a test's throwing hook keeps the
 * exit from running.
 */
#include "core/state/program_end.h"

#include <cstdlib>

namespace {
std::function<void(int)>& hook() {
  static std::function<void(int)> h;
  return h;
}
}  // namespace

void set_end_program_hook(std::function<void(int)> h) { hook() = std::move(h); }

void end_program(int code) {
  if (hook()) hook()(code);
  std::exit(code);  // runs free_statics, registered at start
}
