/*
 * Creates the shell's part of the program state in state().shell on the first call, then returns
 * that same object as a ShellState.
 */
#include "core/shell/shell_state.h"

ShellState& shell_state() {
  std::unique_ptr<SubsystemState>& slot = state().shell;
  if (!slot) slot = std::make_unique<ShellState>();
  return static_cast<ShellState&>(*slot);
}
