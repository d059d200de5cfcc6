#pragma once

// Registers the windows the order window is left through (second-consumption payment, clear
// table) with their openers. Called once at start-up.
void register_front_desk_windows();
