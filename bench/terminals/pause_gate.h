#pragma once
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>

namespace load {

// Holds the terminals between operations: while the invariants are checked, and at the point of
// the run where the next fault is due until it is made, so that the run cannot end before every
// fault asked for has been made. A terminal that has not worked since the last fault (still
// finding its way back) is never held at that point: the fault's recovery waits for it.
class PauseGate {
 public:
  // `progress` is the run's operations so far, `last_done_ms` when this terminal last did one.
  void at_operation(std::int64_t progress, std::int64_t last_done_ms) {
    std::unique_lock lock(m_);
    const auto held = [&] { return paused_ || (progress >= next_fault_at_ && last_done_ms > fault_made_ms_); };
    if (!held()) return;
    ++parked_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held(); });
    --parked_;
  }
  void leave() {
    std::lock_guard lock(m_);
    ++gone_;
    changed_.notify_all();
  }
  void pause(int terminals) {
    std::unique_lock lock(m_);
    paused_ = true;
    changed_.wait(lock, [&] { return parked_ + gone_ == terminals; });
  }
  void resume() {
    std::lock_guard lock(m_);
    paused_ = false;
    changed_.notify_all();
  }
  // A fault is being made at `made_ms` of the run; the next is due at `next_at` operations (none
  // when there is no next).
  void fault_begun(std::int64_t made_ms, std::int64_t next_at = std::numeric_limits<std::int64_t>::max()) {
    std::lock_guard lock(m_);
    fault_made_ms_ = made_ms;
    next_fault_at_ = next_at;
    changed_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable changed_;
  bool paused_ = false;
  int parked_ = 0, gone_ = 0;
  std::int64_t next_fault_at_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t fault_made_ms_ = -1;
};

}  // namespace load
