#include "core/state/program_state.h"

#include <QtGlobal>

#include "core/state/owned_threads.h"

namespace {
std::unique_ptr<ProgramState>& instance() {
  static std::unique_ptr<ProgramState> s;
  return s;
}
}  // namespace

ProgramState& state() { return *instance(); }
bool state_exists() { return instance() != nullptr; }

static void init_core_resources() { Q_INIT_RESOURCE(core_resources); }

void init_statics() {
  init_core_resources();  // the icons and sounds built into a static library
  auto s = std::make_unique<ProgramState>();
  instance() = std::move(s);
}

void free_statics() {
  // No worker of the program's outlives its state.
  end_owned_threads();
  if (!instance()) return;
  ProgramState& s = *instance();
  s.db_connection.reset();
  instance().reset();
}
