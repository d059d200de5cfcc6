#pragma once
#include <functional>

// True on the thread of the application's windows (false when there is no application).
bool on_window_thread();

// Runs `job` and returns when it is done. Called on the window thread, the job runs on a thread
// of its own while the windows keep painting (what the user types meanwhile waits); anywhere
// else it runs right there.
void keep_painting_while(const std::function<void()>& job);
