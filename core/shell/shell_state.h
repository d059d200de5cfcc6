#pragma once
#include <memory>

#include "core/kit/picture_group.h"
#include "core/state/program_state.h"

// The windows' part of the program state: the pictures the login window's account box and the
// main window's icon lists show. Kept apart so the program state itself needs no GUI module.
struct ShellState : SubsystemState {
  std::unique_ptr<PictureGroup> login_image_list = std::make_unique<PictureGroup>();
  std::unique_ptr<PictureGroup> main_image_list = std::make_unique<PictureGroup>();
};

// The one instance, made on first use inside the program state.
ShellState& shell_state();
