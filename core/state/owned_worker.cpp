#include "core/state/owned_worker.h"

#include <QCoreApplication>

#include <mutex>

struct OwnedWorker::Channel {
  std::mutex mutex;
  OwnedWorker* receiver = nullptr;  // under mutex; null once the worker is gone
};

OwnedWorker::OwnedWorker(QObject* owner) : QObject(owner), channel_(std::make_shared<Channel>()) {
  channel_->receiver = this;
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { end(); });
}

OwnedWorker::~OwnedWorker() { end(); }

void OwnedWorker::end() {
  {
    std::lock_guard hold(channel_->mutex);
    channel_->receiver = nullptr;
  }
  end_owned_thread(thread_);
  thread_.reset();
}

namespace {

// Hands the receiver to post while it lives and the work is not stopped. Under the lock: the worker
// cannot go away between the check and the post, and a posted call dies with it.
template <typename Post>
void to_receiver(OwnedWorker::Channel& channel, const WorkerStop& stop, Post post) {
  std::lock_guard hold(channel.mutex);
  if (channel.receiver && !stop.requested()) post(channel.receiver);
}

}  // namespace

bool OwnedWorker::start(QObject* owner, Work work) {
  auto* worker = new OwnedWorker(owner ? owner : QCoreApplication::instance());
  worker->thread_ = start_owned_thread([channel = worker->channel_, work = std::move(work)](const WorkerStop& stop) {
    work(stop, [&](std::function<void()> call) {
      to_receiver(*channel, stop, [&](OwnedWorker* r) { QMetaObject::invokeMethod(r, std::move(call), Qt::QueuedConnection); });
    });
    to_receiver(*channel, stop, [](OwnedWorker* r) { QMetaObject::invokeMethod(r, &QObject::deleteLater, Qt::QueuedConnection); });
  });
  if (worker->thread_) return true;
  delete worker;
  return false;
}
