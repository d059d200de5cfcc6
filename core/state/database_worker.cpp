/*
 * Runs one database job on its own thread and connection, hands the job's result back to the
 * creating thread through a queued call, and lets the owner stop it. The thread and the worker
 * share one block: the stop, and a receiver pointer that the destructor clears under the mutex so
 * the thread never posts to a deleted worker. The worker deletes itself after its result has run,
 * or with no result when the job gave none or was stopped.
 */
#include "core/state/database_worker.h"

#include <QDebug>
#include <QMetaObject>


void WorkerStop::watch(db::Connection& conn) {
  conn.set_server_watch([this] { return !requested_.load(); }, {});
}

void WorkerStop::ended() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  end_.notify_all();
}

bool WorkerStop::wait_end(std::chrono::milliseconds bound) {
  std::unique_lock lock(mutex_);
  return end_.wait_for(lock, bound, [this] { return ended_; });
}

void stop_worker_thread(WorkerStop& stop, std::thread& thread) {
  stop.request();
  if (!thread.joinable()) return;
  if (stop.wait_end()) {
    thread.join();
  } else {
    qWarning() << "a database worker did not end in time; it is left to end on its own";
    thread.detach();
  }
}

namespace {
std::atomic<int> running_workers{0};
}  // namespace

struct DatabaseWorker::Shared {
  WorkerStop stop;
  std::mutex mutex;
  DatabaseWorker* receiver = nullptr;  // under mutex; null once the worker is gone
};

DatabaseWorker::DatabaseWorker(const db::ConnectParams& params, Work work, QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->receiver = this;
  ++running_workers;
  // The thread holds its own copy of shared, so a detached thread still reaches its stop and mutex
  // after the worker is gone.
  thread_ = std::thread([shared = shared_, params, work = std::move(work)] {
    shared->stop.begin();
    std::function<void()> done;
    {
      std::unique_ptr<db::Connection> conn;
      if (!shared->stop.requested()) conn = db::Connection::open(params);
      if (conn && !shared->stop.requested()) {
        shared->stop.watch(*conn);
        done = work(*conn);
      }
    }
    {
      std::lock_guard lock(shared->mutex);
      // Posted under the lock: the worker cannot go away between the check and the post.
      if (shared->receiver && done && !shared->stop.requested())
        QMetaObject::invokeMethod(
            shared->receiver,
            [receiver = shared->receiver, done] {
              done();
              receiver->deleteLater();
            },
            Qt::QueuedConnection);
      else if (shared->receiver)
        QMetaObject::invokeMethod(shared->receiver, &QObject::deleteLater, Qt::QueuedConnection);
    }
    // Counted out before ended(), so once wait_end returns true, running() no longer includes this
    // worker.
    --running_workers;
    shared->stop.ended();
  });
}

DatabaseWorker::~DatabaseWorker() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
  }
  stop_worker_thread(shared_->stop, thread_);
}

int DatabaseWorker::running() { return running_workers.load(); }
