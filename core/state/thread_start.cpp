/*
 * Wraps a one-argument function as an owned worker thread, and calls a list of loaders in order.
 */
#include "core/state/thread_start.h"

#include "core/state/owned_threads.h"

bool start_thread(const std::function<void(int)>& function, int argument) {
  // The wrapper ignores the WorkerStop it is given, so the function never sees a stop request.
  return start_owned_thread([function, argument](const WorkerStop&) { function(argument); }) != nullptr;
}

void run_loaders(std::initializer_list<std::function<void()>> loaders) {
  for (const auto& loader : loaders)
    if (loader) loader();
}
