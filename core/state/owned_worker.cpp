#include "core/state/owned_worker.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>

struct OwnedWorker::Channel {
  std::mutex mutex;
  OwnedWorker* receiver = nullptr;          // under mutex; null once the worker is gone
  std::deque<std::function<void()>> calls;  // under mutex: handed back, not run yet
};

OwnedWorker::OwnedWorker(QObject* owner) : QObject(owner), channel_(std::make_shared<Channel>()) {
  channel_->receiver = this;
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { end(); });
}

OwnedWorker::~OwnedWorker() { end(); }

void OwnedWorker::end() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard hold(channel_->mutex);
    channel_->receiver = nullptr;
    dropped.swap(channel_->calls);  // they die here, on the window thread
  }
  end_owned_thread(thread_);
  thread_.reset();
}

void OwnedWorker::deliver() {
  std::function<void()> call;
  {
    std::lock_guard hold(channel_->mutex);
    if (channel_->calls.empty()) return;
    call = std::move(channel_->calls.front());
    channel_->calls.pop_front();
  }
  call();
}

namespace {

// Queues the call for the receiver while it lives and the work is not stopped. Under the lock: the
// worker cannot go away between the check and the post.
void to_receiver(OwnedWorker::Channel& channel, const WorkerStop& stop,
                 const std::function<std::function<void()>(OwnedWorker*)>& make_call) {
  std::lock_guard hold(channel.mutex);
  if (!channel.receiver || stop.requested()) return;
  channel.calls.push_back(make_call(channel.receiver));
  QMetaObject::invokeMethod(channel.receiver, "deliver", Qt::QueuedConnection);
}

}  // namespace

bool OwnedWorker::start(QObject* owner, Work work) {
  auto* worker = new OwnedWorker(owner ? owner : QCoreApplication::instance());
  worker->thread_ = start_owned_thread([channel = worker->channel_, work = std::move(work)](const WorkerStop& stop) {
    work(stop, [&](std::function<void()> call) { to_receiver(*channel, stop, [&](OwnedWorker*) { return std::move(call); }); });
    to_receiver(*channel, stop, [](OwnedWorker* r) { return [r] { r->deleteLater(); }; });
  });
  if (worker->thread_) return true;
  delete worker;
  return false;
}
