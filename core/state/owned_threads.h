#pragma once
#include <functional>
#include <memory>

#include "core/state/database_worker.h"

// Threads the program starts for work of its own that no window waits for (update check, report
// mail, card reader start, trim). Each has an owner that ends it (end_owned_thread); what still
// runs when the program ends is ended by end_owned_threads, which free_statics calls before the
// state goes. Ending one asks it to stop, which ends its database, HTTP, SMTP and echo waits at
// once, and waits for it (WorkerStop::kStopWait at most, all of them side by side); one that
// outlasts the bound (in a call nothing cuts short) is left to end on its own: its work then
// touches only what it captured.
struct OwnedThread;
using OwnedThreadWork = std::function<void(const WorkerStop& stop)>;

// Runs work on a new thread; null when no thread could start.
std::shared_ptr<OwnedThread> start_owned_thread(OwnedThreadWork work);
// Stops the thread and waits for it (bounded); nothing when null or already ended.
void end_owned_thread(const std::shared_ptr<OwnedThread>& thread);
// The program's end: every owned thread still running, side by side.
void end_owned_threads();
// Owned threads whose work has not returned yet.
int owned_threads_running();
