/*
 * Runs the job on a worker thread while a local event loop keeps the window thread painting. The
 * loop quits when the worker's finished signal arrives.
 */
#include "off_window_thread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

bool on_window_thread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void keep_painting_while(const std::function<void()>& job) {
  if (!on_window_thread()) {
    job();
    return;
  }
  QEventLoop loop;
  const std::unique_ptr<QThread> worker(QThread::create(job));
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
  worker->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Joins the thread before the unique_ptr deletes it.
  worker->wait();
}
