#pragma once

// Makes the prize-draw ticket of the main window go to the front desk's receipt printer (start-up).
void register_lottery_printer();
