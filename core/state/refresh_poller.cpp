#include "core/state/refresh_poller.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/database/schema_upgrade.h"
#include "core/state/refresh_counter.h"

namespace {
using Clock = std::chrono::steady_clock;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}
}  // namespace

struct RefreshPoller::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::atomic<bool> stop{false};
  std::uint64_t requested = 0;        // under mutex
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
  std::unique_ptr<db::Connection> conn;
  std::uint64_t served = 0;
  bool lost = false;  // a poll failed and no reconnect has succeeded since
  std::chrono::milliseconds retry = RefreshPoller::kFirstRetry;
  Clock::time_point next_attempt{};
  for (;;) {
    std::uint64_t ticket = 0;
    {
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stop.load() || shared->requested > served; });
      // After a failed reconnect the next one waits its turn, however often the tick asks.
      if (shared->stop || shared->wake.wait_until(lock, next_attempt, [&] { return shared->stop.load(); })) return;
      ticket = shared->requested;
    }
    served = ticket;
    shared->busy_since = now_ms();
    PollReport report;
    report.ticket = ticket;
    // Lost (or reopened by the layer inside the read): the server went away. Reconnect as the
    // program does at start, and open the program's next connection while here.
    const void* before = conn ? conn->raw() : nullptr;
    if (conn) {
      // The program's connections may have let the terminal's lock go (a session of theirs
      // ended on a reconnect): the poll takes it back in the same statement.
      report.marker = read_refresh_marker(*conn, true);
      if (!report.marker || conn->raw() != before) lost = true;
      if (!report.marker) conn.reset();
    }
    if (shared->stop) return;
    if (!conn) {
      conn = db::Connection::open(shared->params());
      // Not even reached: the program's connection may be gone too, so a fresh one is handed
      // over once the server answers again.
      if (!conn) lost = true;
      if (conn && !lost) {
        report.marker = read_refresh_marker(*conn);
        if (!report.marker) {
          lost = true;
          conn.reset();
        }
      }
    }
    if (conn && lost) {
      upgrade_schema(conn.get());
      report.fresh = db::Connection::open(shared->params());
      // The counter is not read again in this round: the program redraws once with none.
      if (report.fresh) report.marker = QString();
      else conn.reset();
      lost = !report.fresh;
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
  std::thread(poll_loop, shared_).detach();
}

RefreshPoller::~RefreshPoller() {
  std::lock_guard lock(shared_->mutex);
  shared_->receiver = nullptr;
  shared_->stop = true;
  shared_->wake.notify_all();
}

std::uint64_t RefreshPoller::request() {
  std::lock_guard lock(shared_->mutex);
  const std::uint64_t ticket = ++shared_->requested;
  shared_->wake.notify_all();
  return ticket;
}

bool RefreshPoller::server_unwell() const {
  if (shared_->down) return true;
  const std::int64_t since = shared_->busy_since;
  return since != 0 && now_ms() - since > kSlowAnswer.count();
}
