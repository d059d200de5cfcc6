#include "frontdesk/stores/front_desk_state.h"

FrontDeskState& front_desk_state() {
  std::unique_ptr<SubsystemState>& slot = state().front_desk;
  if (!slot) slot = std::make_unique<FrontDeskState>();
  return static_cast<FrontDeskState&>(*slot);
}
