#include "private_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDir>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/database/connect_params.h"
#include "helper_process.h"
#include "test_helpers.h"

namespace {

// Passed only when running as root, so the server accepts running under root.
QStringList user_args() { return ::geteuid() == 0 ? QStringList{"--user=root"} : QStringList{}; }

// Output is discarded; -1 means the program did not start, ended by a signal, or timed out.
int run_quiet(const QString& program, const QStringList& args) { return run_helper(program, args).exit_code; }

}  // namespace

PrivateServer::PrivateServer() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  // A temporary folder of its own: installations running side by side in /tmp trip over each other.
  QDir(dir_.path()).mkpath("tmp");
  // Up to 120 s is allowed; the merged output goes into the exception message on failure.
  const HelperRun install =
      run_helper("mariadb-install-db",
                 QStringList{"--no-defaults"} + user_args() +
                     QStringList{"--datadir=" + dir_.filePath("data"), "--tmpdir=" + dir_.filePath("tmp"),
                                 "--auth-root-authentication-method=socket", "--skip-test-db"},
                 HelperOutput::Merged, 120000);
  if (install.exit_code != 0) throw std::runtime_error("mariadb-install-db failed: " + install.output.toStdString());
  // The port is chosen once, and every later launch reuses it, so params() stays valid across
  // kill() and start().
  port_ = free_port();
  launch();
  QElapsedTimer t;
  t.start();
  // The first start knows only root by socket: add the program's account for TCP.
  const QStringList socket_args{"--no-defaults", "--socket=" + dir_.filePath("sock"), "-uroot"};
  // Pings as root over the socket until it exits with 0; after 60 s, or if the server has exited,
  // the constructor throws.
  while (run_quiet("mariadb-admin", socket_args + QStringList{"ping"}) != 0) {
    if (t.elapsed() > 60000 || process_gone(pid_))
      throw std::runtime_error("private server did not start: " + error_log().toStdString());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The account gets the same password the program's parameters carry, so connections made from
  // params() can log in.
  const QString password = database_params("127.0.0.1").password;
  const int rc = run_quiet(
      "mariadb", socket_args + QStringList{"-e", "CREATE USER 'root'@'127.0.0.1' IDENTIFIED BY '" + password +
                                                     "'; GRANT ALL PRIVILEGES ON *.* TO 'root'@'127.0.0.1';"});
  if (rc != 0) throw std::runtime_error("could not add the program's account");
}

PrivateServer::~PrivateServer() {
  if (pid_ <= 0 || process_gone(pid_)) return;
  ::kill(static_cast<pid_t>(pid_), SIGCONT);
  ::kill(static_cast<pid_t>(pid_), SIGTERM);
  QElapsedTimer t;
  t.start();
  while (!process_gone(pid_) && t.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!process_gone(pid_)) ::kill(static_cast<pid_t>(pid_), SIGKILL);
  reap_helper(pid_);
}

void PrivateServer::launch() {
  const QStringList args = QStringList{"--no-defaults"} + user_args() +
                           QStringList{"--datadir=" + dir_.filePath("data"), "--tmpdir=" + dir_.filePath("tmp"),
                                       "--socket=" + dir_.filePath("sock"),
                                       "--port=" + QString::number(port_), "--bind-address=127.0.0.1",
                                       "--skip-name-resolve", "--pid-file=" + dir_.filePath("pid"),
                                       "--log-error=" + dir_.filePath("error.log"), "--skip-log-bin",
                                       "--innodb-buffer-pool-size=32M", "--innodb-log-file-size=16M",
                                       "--character-set-server=utf8mb4"};
  pid_ = start_helper("mariadbd", args);
  if (pid_ <= 0) throw std::runtime_error("mariadbd could not be started");
}

db::ConnectParams PrivateServer::params(const QString& database) const {
  db::ConnectParams p = database_params("127.0.0.1");
  p.port = port_;
  p.database = database;
  p.alive_lock.clear();  // each connection a terminal of its own
  // Two-second timeouts let a killed or paused server be noticed quickly.
  p.connect_timeout = 2;
  p.read_timeout = 2;
  p.write_timeout = 2;
  return p;
}

// The opened connection, if any, is dropped at once; only whether it opened matters.
bool PrivateServer::answers() const { return db::Connection::open(params()) != nullptr; }

// The server stays down until start() launches it again on the same data folder and port.
void PrivateServer::kill() {
  ::kill(static_cast<pid_t>(pid_), SIGKILL);
  QElapsedTimer t;
  t.start();
  while (!process_gone(pid_) && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  reap_helper(pid_);
}

void PrivateServer::start() {
  launch();
  QElapsedTimer t;
  t.start();
  // Unlike the constructor, this waits over TCP with the program's account, the same way the
  // program connects.
  while (!answers()) {
    if (t.elapsed() > 60000 || process_gone(pid_))
      throw std::runtime_error("private server did not restart: " + error_log().toStdString());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void PrivateServer::pause() {
  ::kill(static_cast<pid_t>(pid_), SIGSTOP);
  // The signal lands a moment later: a statement sent before then would still be answered.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    // Linux reports a process's state in /proc/<pid>/stat; an unreadable file means the process is
    // gone and ends the wait.
    QFile stat(QString("/proc/%1/stat").arg(pid_));
    if (!stat.open(QIODevice::ReadOnly)) break;
    const QByteArray text = stat.readAll();
    // The state letter follows the ") " that closes the command name; lastIndexOf copes with a ')'
    // inside the name. For example, "1234 (mariadbd) T …" gives T, meaning stopped.
    if (text.mid(text.lastIndexOf(')') + 2, 1) == "T") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
void PrivateServer::resume() { ::kill(static_cast<pid_t>(pid_), SIGCONT); }

QString PrivateServer::error_log() const {
  QFile f(dir_.filePath("error.log"));
  // Only the last 4000 bytes are kept, enough for an exception message; the result is empty when
  // the log is missing.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(4000)) : QString();
}
