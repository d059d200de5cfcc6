#pragma once
#include <QString>

#include <optional>

#include "core/state/settings_record.h"

// The per-person prices in force at the given hour (0 to 23): the noon band, else the evening
// band (when the bands are switched on), else the other prices; nothing when none applies, in
// which case the prices in force stay as they are. The fields are taken as they stand ("28").
std::optional<PriceTriple> choose_period_prices(const SettingsRecord& settings, int hour);

// The caption of the price label for a triple, each price written with two decimals.
QString period_price_label(const PriceTriple& prices);
