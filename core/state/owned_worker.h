#pragma once
#include <QObject>

#include <functional>
#include <memory>

#include "core/state/owned_threads.h"

// An owned thread whose results are for the window thread. The worker is a child of the object
// they are for (of the application when none is given); the work hands back calls (`post`) that
// run there, queued, only while the worker lives and is not stopped. Deleting the worker (with its
// owner, or on the main window's closing), the application's quit and the program's end each end
// its thread (end_owned_thread). It deletes itself once the work's calls have run.
class OwnedWorker : public QObject {
  Q_OBJECT
 public:
  using Post = std::function<void(std::function<void()> call)>;
  using Work = std::function<void(const WorkerStop& stop, const Post& post)>;
  // False when no thread could start.
  static bool start(QObject* owner, Work work);
  ~OwnedWorker() override;

  struct Channel;

 private:
  explicit OwnedWorker(QObject* owner);
  void end();
  // Runs the oldest call the work handed back. Invoked by name: Qt then passes nothing the worker
  // wrote, and the calls reach the window thread through the channel's lock, which
  // ThreadSanitizer sees (the lock of Qt's event queue is hidden from it).
  Q_INVOKABLE void deliver();
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<OwnedThread> thread_;
};
