#pragma once
#include <functional>
#include <initializer_list>

// Starts a worker thread running function(argument), owned by the program: the program's end
// waits for it (end_owned_threads). True when it was started.
bool start_thread(const std::function<void(int)>& function, int argument);

// Calls each given loader in order; empty ones are skipped.
void run_loaders(std::initializer_list<std::function<void()>> loaders);
