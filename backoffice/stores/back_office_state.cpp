/*
 * Makes the back office state inside the program state on first call, then returns it.
 */
#include "backoffice/stores/back_office_state.h"

BackOfficeState& back_office_state() {
  std::unique_ptr<SubsystemState>& slot = state().back_office;
  if (!slot) slot = std::make_unique<BackOfficeState>();
  return static_cast<BackOfficeState&>(*slot);
}
