#pragma once
#include <QtCore/QString>
#include <QString>

#include "core/state/program_state.h"
