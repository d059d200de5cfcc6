/*
 * Holds one start check in a function-local static. run_start_check calls it with the parent when
 * one is registered and otherwise does nothing.
 */
#include "core/shell/start_checks.h"

namespace {
StartCheck& registered() {
  static StartCheck check;
  return check;
}
}  // namespace

void register_start_check(StartCheck check) { registered() = std::move(check); }

void run_start_check(QWidget* parent) {
  if (registered()) registered()(parent);
}
