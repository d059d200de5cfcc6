#pragma once
#include <QString>

// The second-consumption receipt template a database gets when its column is new.
QString default_second_consumption_template();
