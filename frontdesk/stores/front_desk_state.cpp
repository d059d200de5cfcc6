#include "frontdesk/stores/front_desk_state.h"

#include <QDateTime>

FrontDeskState& front_desk_state() {
  std::unique_ptr<SubsystemState>& slot = state().front_desk;
  if (!slot) slot = std::make_unique<FrontDeskState>();
  return static_cast<FrontDeskState&>(*slot);
}

void keep_floor_bill(std::optional<db::Row> bill) {
  FrontDeskState& fd = front_desk_state();
  fd.floor_bill = std::move(bill);
  fd.floor_bill_read_ms = QDateTime::currentMSecsSinceEpoch();
}
