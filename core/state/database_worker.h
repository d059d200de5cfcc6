#pragma once
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/database/db.h"
#include "network_stop.h"

// How the window thread ends a worker that talks to the server: it asks for the stop, which ends
// at once any wait of the worker's connections for the server and refuses their further
// statements (and ends its HTTP, SMTP and echo requests), then waits a bounded time for the
// worker's end. The worker calls begin() first and ended() last.
class WorkerStop {
 public:
  // Enough for the worker to see the stop between two slices of a wait and close its connection.
  static constexpr std::chrono::milliseconds kStopWait{1000};

  void begin() {
    db::cancel_waits_when(&requested_);
    stop_network_calls_when(&requested_);
  }
  bool requested() const { return requested_; }
  // The worker's connection refuses its statements once stopped, and reconnects no more.
  void watch(db::Connection& conn);
  void request() { requested_ = true; }
  void ended();
  // True when the worker ended within the bound.
  bool wait_end(std::chrono::milliseconds bound = kStopWait);

 private:
  std::mutex mutex_;
  std::condition_variable end_;
  std::atomic<bool> requested_{false};
  bool ended_ = false;
};

// Ends a worker's thread: stops it and joins it, or, when it outlasts the bound, leaves it to end
// on its own (it then holds nothing but its shared part and touches nothing of the program's).
void stop_worker_thread(WorkerStop& stop, std::thread& thread);

// One piece of work on a thread and a connection of its own; the function it returns runs
// afterwards on the thread that made the worker, while the worker lives. Deleting the worker stops
// the work and waits for it (bounded). It deletes itself once its result has run.
class DatabaseWorker : public QObject {
  Q_OBJECT
 public:
  using Work = std::function<std::function<void()>(db::Connection&)>;
  DatabaseWorker(const db::ConnectParams& params, Work work, QObject* parent);
  ~DatabaseWorker() override;
  // Workers running in this process, for the checks that a program's end leaves none.
  static int running();

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};
