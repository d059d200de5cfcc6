#pragma once
#include <functional>

class QWidget;

// What Enter does in a window of ours. Qt makes every push button of a dialog an auto-default,
// so Enter in any box of it would press one (a reprint, a mail test, a cancel). These two are
// the only ways a window gives Enter a job.

// No push button below `window` is default or auto-default: Enter presses none of them, neither
// from a box nor with the focus on the button itself.
void keep_enter_off_buttons(QWidget* window);

// The window's one job for Enter: done when an Enter pressed in this window is released,
// wherever the focus is inside it; the press itself does nothing. The release of an Enter pressed
// elsewhere (the one that closed a message box above this window) does nothing. Keeps Enter off
// the window's buttons too.
void act_on_enter_release(QWidget* window, std::function<void()> action);
