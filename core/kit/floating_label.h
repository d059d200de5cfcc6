#pragma once

class QWidget;

// Puts a small floating label (a balloon, a notice) inside the window it shows over, or makes it a
// frameless window of its own when there is none. Drawn inside its window rather than as a small
// window of its own: X servers without a compositor were seen to leave such a window unpainted (a
// black box) over a modal dialog.
void float_label_in(QWidget* label, QWidget* window);
