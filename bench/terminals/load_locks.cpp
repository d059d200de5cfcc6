/*
 * Watches lock contention during a load run. LockWatch reads the server's cumulative row-lock
 * counters at start and at stop(), samples the queries of waiting transactions every 5 ms on a
 * thread of its own, and through the database error hook tallies deadlocks, lock time-outs and
 * auto-increment lock errors. Statements are grouped by shape, their literals turned into "?". The
 * totals hold only after stop(); lock_report prints all three.
 */
#include "load_locks.h"

#include <QRegularExpression>

#include <chrono>

namespace load {

QString statement_shape(const QString& statement) {
  // A single-quoted string, backslash escapes allowed inside.
  static const QRegularExpression quoted(R"('(?:[^'\\]|\\.)*')");
  static const QRegularExpression number(R"(\b\d+\b)");
  QString s = statement.simplified();
  s.replace(quoted, "?");
  // Strings go first, so digits inside them are already gone: "id=42 and v='a1'" becomes "id=? and
  // v=?".
  s.replace(number, "?");
  // Cut to 110 characters, so long statements differing only further on share one key.
  return s.left(110);
}

std::pair<std::int64_t, std::int64_t> LockWatch::server_totals(db::Connection& conn) {
  const auto r = conn.query(
      "select (select variable_value from information_schema.global_status where variable_name='INNODB_ROW_LOCK_WAITS')"
      " as waits, (select variable_value from information_schema.global_status"
      " where variable_name='INNODB_ROW_LOCK_TIME') as ms");
  // A failed query gives zeros.
  if (!r) return {0, 0};
  return {r->first("waits").toLongLong(), r->first("ms").toLongLong()};
}

LockWatch::LockWatch(const db::ConnectParams& params) : params_(params) {
  if (auto conn = db::Connection::open(params_)) std::tie(start_waits_, start_ms_) = server_totals(*conn);
  // The hook is process-wide: errors from every connection count until stop() clears it.
  db::set_error_hook([this](unsigned code, const QString&, const QString& statement) {
    const char* cause = code == 1213 ? "deadlock" : code == 1205 ? "lock wait time-out" : code == 1467 ? "auto-increment lock" : nullptr;
    if (!cause) return;
    std::lock_guard lock(m_);
    ++conflicts_[QString(cause) + ": " + statement_shape(statement)];
  });
  thread_ = std::thread([this] {
    std::unique_ptr<db::Connection> conn = db::Connection::open(params_);
    while (!stopping_.load()) {
      // A lost connection is opened again on the next pass.
      if (!conn) conn = db::Connection::open(params_);
      if (conn) {
        const auto rows = conn->query_texts(
            "select r.trx_query as q from information_schema.innodb_lock_waits w"
            " join information_schema.innodb_trx r on r.trx_id=w.requesting_trx_id",
            {}, {"q"});
        if (rows) {
          // Counts passes whose query succeeded, even when nothing was waiting.
          ++samples_;
          std::lock_guard lock(m_);
          for (const QStringList& row : *rows) ++waits_[statement_shape(row.front())];
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
}

LockWatch::~LockWatch() { stop(); }

void LockWatch::stop() {
  if (stopped_) return;
  // stop() runs once; the destructor after an explicit stop does nothing.
  stopped_ = true;
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  // Cleared only after the sampler joined; later errors go uncounted.
  db::set_error_hook({});
  if (auto conn = db::Connection::open(params_)) {
    const auto [waits, ms] = server_totals(*conn);
    // Differences of server-wide counters, so other clients' waits during the run count too.
    lock_waits_ = waits - start_waits_;
    lock_ms_ = ms - start_ms_;
  }
}

std::map<QString, std::int64_t> LockWatch::waits() const {
  std::lock_guard lock(m_);
  return waits_;
}

std::map<QString, std::int64_t> LockWatch::conflicts() const {
  std::lock_guard lock(m_);
  return conflicts_;
}

QString lock_report(const LockWatch& watch) {
  QString out = QString("row lock waits (server): %1, %2 ms in all; lock waits seen in %3 samples:\n")
                    .arg(watch.row_lock_waits())
                    .arg(watch.row_lock_ms())
                    .arg(watch.samples());
  for (const auto& [statement, n] : watch.waits()) out += QString("  %1 × %2\n").arg(n, 5).arg(statement);
  out += "transactions run again (by the statement that lost):\n";
  for (const auto& [what, n] : watch.conflicts()) out += QString("  %1 × %2\n").arg(n, 5).arg(what);
  return out;
}

}  // namespace load
