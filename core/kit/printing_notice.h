#pragma once

class QLabel;

// While a receipt is on its way to the printer: "正在打印……" at the foot of the window in front,
// and the wait cursor. Installed once at start (the printer tells it when a job starts and ends).
void install_printing_notice();

// The notice on screen now, or null.
QLabel* visible_printing_notice();
