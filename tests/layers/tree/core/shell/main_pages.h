#pragma once
#include <QtWidgets/QWidget>

#include "core/state/program_state.h"
