#include "core/state/working_set_trim.h"

#include <malloc.h>

#include <atomic>

namespace {
std::atomic<int> trims_done{0};
}  // namespace

void trim_process_working_sets() { malloc_trim(0); }

void trim_thread_main(const Lock& lock) {
  enter_lock(lock);
  trim_process_working_sets();
  leave_lock(lock);
  ++trims_done;
}

bool start_working_set_trim(LockSlot& slot) {
  slot.lock = create_lock();
  const Lock lock = slot.lock;
  return start_thread([lock](int) { trim_thread_main(lock); }, 0);
}

int working_set_trims_done() { return trims_done.load(); }
