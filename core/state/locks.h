#pragma once
#include <functional>
#include <memory>
#include <mutex>

// A lock slot holds the lock of one kind of worker. The window thread puts a fresh lock into
// the slot right before it starts the worker; the worker holds its own reference, so replacing
// the slot never pulls the lock from under a worker that is still running.
using Lock = std::shared_ptr<std::mutex>;

struct LockSlot {
  Lock lock;
};

Lock create_lock();
void enter_lock(const Lock& lock);
void leave_lock(const Lock& lock);
void delete_lock(LockSlot& slot);

// Starts a detached worker thread running function(argument); true when it was started.
bool start_thread(const std::function<void(int)>& function, int argument);

// Calls each given loader in order; empty ones are skipped.
void run_loaders(std::initializer_list<std::function<void()>> loaders);
