#pragma once
#include <QString>

#include <memory>

#include "core/state/program_state.h"

// The back office's part of the program state: members, points, bills and settings window.
struct BackOfficeState : SubsystemState {
  QString selected_reward_goods_id;
  QString detail_elder_price, detail_adult_price, detail_child_price;
};

// The one instance, made on first use inside the program state.
BackOfficeState& back_office_state();
