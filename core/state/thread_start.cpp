#include "core/state/thread_start.h"

#include <system_error>
#include <thread>

bool start_thread(const std::function<void(int)>& function, int argument) {
  try {
    std::thread(function, argument).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void run_loaders(std::initializer_list<std::function<void()>> loaders) {
  for (const auto& loader : loaders)
    if (loader) loader();
}
