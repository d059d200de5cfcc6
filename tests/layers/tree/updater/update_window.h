#pragma once
#include <QtWidgets/QWidget>

#include "helpers.h"
