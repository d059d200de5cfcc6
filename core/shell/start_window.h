#pragma once

// Loads the start window of buffetpos (the login window).
void open_start_window();
