#pragma once
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <type_traits>
#include <utility>

#include "core/database/db.h"

// A host name that resolves nowhere, found out on this machine: its 64-letter label is longer than
// a DNS query can carry, so the resolver gives up without asking a name server (a plain name under
// .invalid would still be sent to the configured one).
inline const QString kUnresolvableHost = QString(64, QChar('x')) + QStringLiteral(".invalid");

// The first column of the first row, or "<none>" when the query failed or found nothing.
QString first_value(db::Connection& c, const QString& sql, const db::Values& values = {});

// How many transactions wait for a lock among the connections to c's database. Tests running at
// the same time on the shared server hold and wait for locks of their own, which a count over
// the whole server would see.
int lock_waits_in_database(db::Connection& c);

// How the server reads a statement (the first row of its EXPLAIN); nullopt when it cannot say.
struct QueryPlan {
  QString key;   // the index read by
  QString type;  // ref, range, ALL ...
  long long rows = 0;  // the rows the server expects to read
};
std::optional<QueryPlan> query_plan(db::Connection& c, const QString& sql, const db::Values& values = {});

// Sets (or unsets, with nullopt) an environment variable and puts the old value back.
class EnvOverride {
 public:
  EnvOverride(const char* name, std::optional<QByteArray> value);
  ~EnvOverride();
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> old_;
};

// Sets one of the program's test seams (a setter function) for a scope and puts `after`, the
// program's own setting, back when the scope ends.
template <typename Arg>
class ScopedSetting {
  using Value = std::decay_t<Arg>;

 public:
  ScopedSetting(void (*set)(Arg), Value value, Value after = Value()) : set_(set), after_(std::move(after)) {
    set_(value);
  }
  ~ScopedSetting() { set_(after_); }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  void (*set_)(Arg);
  Value after_;
};

// A TCP port on 127.0.0.1 that nothing listens on, reserved for this process until it ends (other
// test processes skip it). Taken below the kernel's ephemeral range, so no outgoing connection
// takes it between this call and the server's bind; the shared test server (testdb.sh) picks
// from another range.
unsigned free_port();

// The permission bits of a file or folder; -1 when it cannot be read.
int mode_of(const QString& path);

// True when the process has ended (gone, or a zombie its starter has not reaped).
bool process_gone(qint64 pid);

