#pragma once
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include "core/database/db.h"

// Where the terminals wait on each other: lock waits seen by sampling the server's lock tables,
// and the conflicts (deadlock, lock wait time-out, auto-increment lock) that made a transaction
// run again, each by the statement that waited or lost, its values taken out.
namespace load {

// A statement with its quoted texts and numbers replaced by "?", so that its runs count as one.
QString statement_shape(const QString& statement);

class LockWatch {
 public:
  // Samples the server's lock waits every few milliseconds on a connection of its own, and
  // counts the conflicts every connection of this process reports, until stopped.
  explicit LockWatch(const db::ConnectParams& params);
  ~LockWatch();
  LockWatch(const LockWatch&) = delete;
  LockWatch& operator=(const LockWatch&) = delete;

  std::map<QString, std::int64_t> waits() const;      // waiting statement -> samples
  std::map<QString, std::int64_t> conflicts() const;  // "<cause>: statement" -> count
  std::int64_t samples() const { return samples_; }
  // The server's own totals over the watch: row lock waits and their time.
  std::int64_t row_lock_waits() const { return lock_waits_; }
  std::int64_t row_lock_ms() const { return lock_ms_; }
  void stop();

 private:
  std::pair<std::int64_t, std::int64_t> server_totals(db::Connection& conn);
  db::ConnectParams params_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  mutable std::mutex m_;
  std::map<QString, std::int64_t> waits_, conflicts_;
  std::atomic<std::int64_t> samples_{0};
  std::int64_t lock_waits_ = 0, lock_ms_ = 0, start_waits_ = 0, start_ms_ = 0;
  bool stopped_ = false;
};

QString lock_report(const LockWatch& watch);

}  // namespace load
