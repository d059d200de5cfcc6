/*
 * Wraps a shared mutex so that a null lock makes entering and leaving do nothing, and adds helpers
 * that start a detached thread and call loaders.
 */
#include "core/state/locks.h"

#include <system_error>
#include <thread>

Lock create_lock() { return std::make_shared<std::mutex>(); }

void enter_lock(const Lock& lock) {
  if (lock) lock->lock();
}

void leave_lock(const Lock& lock) {
  if (lock) lock->unlock();
}

// Only the slot's reference goes; workers holding a copy keep the mutex.
void delete_lock(LockSlot& slot) { slot.lock.reset(); }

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
