/*
 * Small database, environment, process and port helpers for tests, built on a db::Connection or on
 * plain POSIX calls.
 */
#include "test_helpers.h"

#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <stdexcept>
#include <string>

QString first_value(db::Connection& c, const QString& sql, const db::Values& values) {
  auto r = c.query(sql, values);
  return r && !r->empty() ? r->rows[0].at(0) : QString("<none>");
}

int lock_waits_in_database(db::Connection& c) {
  return first_value(c,
                     "select count(*) from information_schema.INNODB_TRX t join information_schema.PROCESSLIST p "
                     "on p.ID=t.trx_mysql_thread_id where t.trx_state='LOCK WAIT' and p.DB=database()")
      .toInt();
}

std::optional<QueryPlan> query_plan(db::Connection& c, const QString& sql, const db::Values& values) {
  const std::optional<QString> statement = c.format(sql, values);
  if (!statement) return std::nullopt;
  const auto r = c.query("explain " + *statement);
  if (!r || r->empty()) return std::nullopt;
  // The statement is formatted with its values first so EXPLAIN sees literal text; only the first
  // row of the plan is read, by column name.
  return QueryPlan{r->rows[0]["key"], r->rows[0]["type"], r->rows[0]["rows"].toLongLong()};
}

EnvOverride::EnvOverride(const char* name, std::optional<QByteArray> value) : name_(name) {
  // The old value is kept only when the variable is set, so one that was unset is unset again
  // rather than left empty.
  if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
  if (value) qputenv(name, *value);
  else qunsetenv(name);
}

EnvOverride::~EnvOverride() {
  if (old_) qputenv(name_, *old_);
  else qunsetenv(name_);
}

bool process_gone(qint64 pid) {
  QFile stat(QString("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The state letter follows the last ')' and a space, since the command name in parentheses may
  // itself hold ')'; e.g. "42 (mysqld) Z ..." reads Z. A missing stat file counts as gone.
  return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

unsigned free_port() {
  static std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<unsigned> pick(20000, 32767);
  for (int tries = 0; tries < 200; ++tries) {
    const unsigned port = pick(random);
    // The port stays this process's until it ends: a server restarted on it by a test must not
    // find it taken by another test's server in between (the lock file is never closed).
    const std::string lock_path = "/tmp/buffetpos-test-port-" + std::to_string(port) + ".lock";
    const int lock = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock < 0) continue;
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
      ::close(lock);
      continue;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Without a socket no port can be tried, so the loop ends and the call throws.
    if (fd < 0) break;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // A bind that succeeds shows nothing listens on or holds the port; the probe socket is closed
    // right away so the server can bind it.
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (free) return port;
    ::close(lock);
  }
  throw std::runtime_error("no free port");
}

int mode_of(const QString& path) {
  struct stat st {};
  // 07777 keeps the permission bits with setuid, setgid and sticky; e.g. a 0644 file gives 420.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}
