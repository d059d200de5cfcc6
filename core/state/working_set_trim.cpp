/*
 * Gives this process's free heap pages back to the system, either directly or once on an owned
 * worker thread that counts its finished trims.
 */
#include "core/state/working_set_trim.h"

#include <malloc.h>

#include <atomic>

#include "core/state/thread_start.h"

namespace {
std::atomic<int> trims_done{0};
}  // namespace

void trim_process_working_sets() { malloc_trim(0); }

bool start_working_set_trim() {
  return start_thread(
      [](int) {
        trim_process_working_sets();
        // Counted only after the trim returns, so a rising count means that trim has finished.
        ++trims_done;
      },
      0);
}

int working_set_trims_done() { return trims_done.load(); }
