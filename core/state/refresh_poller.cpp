#include "core/state/refresh_poller.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/database/schema_upgrade.h"
#include "core/state/database_worker.h"
#include "core/state/refresh_counter.h"
#include "core/state/settings_store.h"

namespace {
using Clock = std::chrono::steady_clock;

std::atomic<int> running_threads{0};

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
}  // namespace

struct RefreshPoller::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  WorkerStop stop;
  std::uint64_t requested = 0;        // under mutex
  bool settings_wanted = false;       // under mutex
  RefreshPoller* receiver = nullptr;  // under mutex; null once the poller is gone
  std::atomic<std::int64_t> busy_since{0};  // when the running poll began (ms), 0 when none runs
  std::atomic<bool> down{false};
  std::function<db::ConnectParams()> params;  // set before the thread starts, read only after
  std::function<void(PollReport&)> deliver;   // runs on the receiver's thread
};

namespace {

void hand_over(RefreshPoller::Shared& shared, PollReport report) {
  auto boxed = std::make_shared<PollReport>(std::move(report));
  std::lock_guard lock(shared.mutex);
  // Posted under the lock: the poller cannot go away between the check and the post, and a
  // posted report dies with it.
  if (!shared.receiver) return;
  QMetaObject::invokeMethod(
      shared.receiver, [deliver = shared.deliver, boxed] { deliver(*boxed); }, Qt::QueuedConnection);
}

// The poller's thread. It owns its connection; the window thread only asks and is told.
void poll_loop(std::shared_ptr<RefreshPoller::Shared> shared) {
  // Told last, after the connection below has closed.
  struct Ended {
    RefreshPoller::Shared& shared;
    ~Ended() {
      --running_threads;
      shared.stop.ended();
    }
  } ended{*shared};
  shared->stop.begin();
  std::unique_ptr<db::Connection> conn;
  // A stop ends the connection's wait at once and refuses what would follow it.
  const auto watch = [&](db::Connection* c) {
    shared->stop.watch(*c);
    return !shared->stop.requested();
  };
  std::uint64_t served = 0;
  bool lost = false;  // a poll failed and no reconnect has succeeded since
  bool settings_wanted = false;  // asked for and not read yet
  std::chrono::milliseconds retry = RefreshPoller::kFirstRetry;
  Clock::time_point next_attempt{};
  for (;;) {
    std::uint64_t ticket = 0;
    {
      std::unique_lock lock(shared->mutex);
      const auto stopped = [&] { return shared->stop.requested(); };
      shared->wake.wait(lock, [&] { return stopped() || shared->requested > served; });
      // After a failed reconnect the next one waits its turn, however often the tick asks.
      if (stopped() || shared->wake.wait_until(lock, next_attempt, stopped)) return;
      ticket = shared->requested;
      settings_wanted = settings_wanted || shared->settings_wanted;
      shared->settings_wanted = false;
    }
    served = ticket;
    shared->busy_since = now_ms();
    PollReport report;
    report.ticket = ticket;
    // Lost (or reopened by the layer inside the read): the server went away. Reconnect as the
    // program does at start, and open the program's next connection while here.
    const void* before = conn ? conn->raw() : nullptr;
    if (conn && watch(conn.get())) {
      // The program's connections may have let the terminal's lock go (a session of theirs
      // ended on a reconnect): the poll takes it back in the same statement.
      report.marker = read_refresh_marker(*conn, true);
      if (!report.marker || conn->raw() != before) lost = true;
      if (!report.marker) conn.reset();
    }
    if (shared->stop.requested()) return;
    if (!conn) {
      conn = db::Connection::open(shared->params());
      // Not even reached: the program's connection may be gone too, so a fresh one is handed
      // over once the server answers again.
      if (!conn) lost = true;
      if (conn && !lost && watch(conn.get())) {
        report.marker = read_refresh_marker(*conn);
        if (!report.marker) {
          lost = true;
          conn.reset();
        }
      }
    }
    // Between the reconnect and the upgrade: a program that is ending is not upgraded for.
    if (conn && lost && watch(conn.get())) {
      upgrade_schema(conn.get());
      if (!shared->stop.requested()) report.fresh = db::Connection::open(shared->params());
      // The counter is not read again in this round: the program redraws once with none.
      if (report.fresh) {
        report.marker = QString();
        // The row may have changed while the server was away.
        settings_wanted = true;
      } else {
        conn.reset();
      }
      lost = !report.fresh;
    }
    if (shared->stop.requested()) return;
    if (report.marker && conn && settings_wanted && watch(conn.get())) {
      report.settings = read_settings_row(*conn);
      settings_wanted = !report.settings;
    }
    if (report.marker) {
      shared->down = false;
      retry = RefreshPoller::kFirstRetry;
      next_attempt = {};
    } else {
      shared->down = true;
      next_attempt = Clock::now() + retry;
      retry = std::min(retry * 2, RefreshPoller::kLongestRetry);
    }
    shared->busy_since = 0;
    hand_over(*shared, std::move(report));
  }
}

}  // namespace

RefreshPoller::RefreshPoller(std::function<db::ConnectParams()> params, std::function<void(PollReport&)> report,
                             QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()), report_(std::move(report)) {
  shared_->params = std::move(params);
  shared_->receiver = this;
  shared_->deliver = [this](PollReport& r) {
    answered_ = std::max(answered_, r.ticket);
    if (report_) report_(r);
  };
  ++running_threads;
  thread_ = std::thread(poll_loop, shared_);
}

RefreshPoller::~RefreshPoller() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->receiver = nullptr;
    shared_->stop.request();
    shared_->wake.notify_all();
  }
  stop_worker_thread(shared_->stop, thread_);
}

std::uint64_t RefreshPoller::request() { return ask(false); }

std::uint64_t RefreshPoller::request_settings() { return ask(true); }

std::uint64_t RefreshPoller::ask(bool settings) {
  std::lock_guard lock(shared_->mutex);
  const std::uint64_t ticket = ++shared_->requested;
  shared_->settings_wanted = shared_->settings_wanted || settings;
  shared_->wake.notify_all();
  return ticket;
}

int RefreshPoller::threads_running() { return running_threads.load(); }

bool RefreshPoller::server_unwell() const {
  if (shared_->down) return true;
  const std::int64_t since = shared_->busy_since;
  return since != 0 && now_ms() - since > kSlowAnswer.count();
}
