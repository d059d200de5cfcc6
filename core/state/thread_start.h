#pragma once
#include <functional>
#include <initializer_list>

// Starts a detached worker thread running function(argument); true when it was started.
bool start_thread(const std::function<void(int)>& function, int argument);

// Calls each given loader in order; empty ones are skipped.
void run_loaders(std::initializer_list<std::function<void()>> loaders);
