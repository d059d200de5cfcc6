#pragma once
#include <QString>

#include <memory>

#include "kit/picture_group.h"
#include "program_state.h"

// The back office's part of the program state: members, points, bills and settings window.
struct BackOfficeState : SubsystemState {
  std::unique_ptr<PictureGroup> settings_image_list = std::make_unique<PictureGroup>();
  std::unique_ptr<PictureGroup> points_image_list = std::make_unique<PictureGroup>();
  QString selected_reward_goods_id;
  QString detail_elder_price, detail_adult_price, detail_child_price;
};

// The one instance, made on first use inside the program state.
BackOfficeState& back_office_state();
