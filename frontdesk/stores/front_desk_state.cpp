#include "frontdesk/stores/front_desk_state.h"

#include <chrono>

namespace {
qint64 steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

FrontDeskState& front_desk_state() {
  std::unique_ptr<SubsystemState>& slot = state().front_desk;
  if (!slot) slot = std::make_unique<FrontDeskState>();
  return static_cast<FrontDeskState&>(*slot);
}

void keep_floor_bill(std::optional<db::Row> bill) {
  FrontDeskState& fd = front_desk_state();
  fd.floor_bill = std::move(bill);
  fd.floor_bill_read_ms = steady_ms();
}

bool floor_bill_read_within(qint64 ms) {
  // A monotonic clock: the till's clock set back must not make an old read look fresh.
  return steady_ms() - front_desk_state().floor_bill_read_ms < ms;
}
