#include "core/state/owned_threads.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

struct OwnedThread {
  WorkerStop stop;
  std::thread thread;  // under the registry's mutex
};

namespace {

std::atomic<int> running{0};

// Every thread not yet joined. Never destroyed: a thread left to end on its own may outlive the
// program's static objects.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<OwnedThread>> threads;
};
Registry& registry() {
  static auto* r = new Registry;
  return *r;
}

// Under the registry's mutex: joins the thread when it ended, else leaves it to end on its own,
// and forgets it either way.
void let_go(const std::shared_ptr<OwnedThread>& t, bool ended) {
  auto& threads = registry().threads;
  threads.erase(std::remove(threads.begin(), threads.end(), t), threads.end());
  if (!t->thread.joinable()) return;
  if (ended) {
    t->thread.join();
  } else {
    qWarning() << "a worker did not end in time; it is left to end on its own";
    t->thread.detach();
  }
}

// Threads whose owner never ends them (the program's own) are joined once they are done.
void join_finished() {
  std::vector<std::shared_ptr<OwnedThread>> done;
  for (const auto& t : registry().threads)
    if (t->stop.wait_end(std::chrono::milliseconds(0))) done.push_back(t);
  for (const auto& t : done) let_go(t, true);
}

}  // namespace

std::shared_ptr<OwnedThread> start_owned_thread(OwnedThreadWork work) {
  auto owned = std::make_shared<OwnedThread>();
  std::lock_guard hold(registry().mutex);
  join_finished();
  ++running;
  try {
    // The thread keeps its part alive: one left to end on its own still reaches its stop.
    owned->thread = std::thread([t = owned, work = std::move(work)]() mutable {
      t->stop.begin();
      work(t->stop);
      work = nullptr;  // what it captured goes while the owner still waits
      --running;
      t->stop.ended();
    });
  } catch (const std::system_error&) {
    --running;
    return nullptr;
  }
  registry().threads.push_back(owned);
  return owned;
}

void end_owned_thread(const std::shared_ptr<OwnedThread>& thread) {
  if (!thread) return;
  {
    // Ended before, by its owner or by the program's end.
    std::lock_guard hold(registry().mutex);
    if (!thread->thread.joinable()) return;
  }
  thread->stop.request();
  const bool ended = thread->stop.wait_end();
  std::lock_guard hold(registry().mutex);
  let_go(thread, ended);
}

void end_owned_threads() {
  std::vector<std::shared_ptr<OwnedThread>> all;
  {
    std::lock_guard hold(registry().mutex);
    all = registry().threads;
  }
  for (const auto& t : all) t->stop.request();
  for (const auto& t : all) end_owned_thread(t);
}

int owned_threads_running() { return running.load(); }
