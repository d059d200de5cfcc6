/*
 * Runs a throwaway cupsd for one test and points this process's CUPS client at it through
 * environment variables. It also provides a TCP listener that captures raw print jobs, and a
 * PDF-to-text helper. PrivateCups writes an open configuration into its temporary folder, then
 * saves and replaces CUPS_SERVER, CUPS_SERVERROOT and HOME. It starts cupsd in the foreground and
 * polls lpstat until the scheduler answers; each failed step sets reason_ and returns with ok_
 * false. ReceiptListener accepts connections on its own thread, stores each connection's bytes as
 * one job under a mutex, and wakes wait_for through a condition variable.
 */
#include "private_cups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cups/cups.h>

#include <chrono>

#include "helper_process.h"
#include "loopback_socket.h"
#include "test_helpers.h"

namespace {

bool write_file(const QString& path, const QString& text) {
  QFile f(path);
  // Succeeds only if the open, the write and the flush all succeed; a write returning -1 counts as
  // failure.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0 && f.flush();
}

QString find_cupsd() {
  const QString found = QStandardPaths::findExecutable("cupsd");
  if (!found.isEmpty()) return found;
  // Falls back to the sbin folders, which are often missing from an unprivileged user's PATH.
  return QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin"});
}

QString primary_group_name() {
  const group* g = getgrgid(getgid());
  // With no group entry for the current gid, "root" is used.
  return g ? QString::fromLocal8Bit(g->gr_name) : QString("root");
}

// The client side's folder (CUPS_SERVERROOT and HOME) is one per process: libcups reads
// CUPS_SERVERROOT once per thread, so it must stay the same for every server a process starts.
// A fresh server starts with no lpoptions there.
QDir client_folder() {
  // Static, so the folder is created on the first call, shared by every server this process
  // starts, and removed at exit.
  static QTemporaryDir dir;
  const QDir d(dir.path());
  d.mkpath("client");
  d.mkpath("home/.cups");
  // Deleted on each call so that a new server does not inherit a previous one's default printer.
  QFile::remove(d.filePath("client/lpoptions"));
  QFile::remove(d.filePath("home/.cups/lpoptions"));
  return d;
}

}  // namespace

PrivateCups::PrivateCups() {
  const QString cupsd = find_cupsd();
  if (cupsd.isEmpty()) {
    reason_ = "cupsd is not installed (cups-daemon)";
    return;
  }
  if (!dir_.isValid()) {
    reason_ = "no temporary folder";
    return;
  }
  // The server runs its device programs as lp when started as root: they must reach the spool.
  QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  const QDir d(dir_.path());
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log"}) d.mkpath(sub);
  const QString socket = d.filePath("cups.sock");
  const bool root = geteuid() == 0;
  // cupsd listens only on the socket in the folder; the open policy lets every request through
  // without authentication, so the tools can add queues and set defaults without a password.
  const QString conf =
      "Listen " + socket + "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
      "DefaultPolicy open\n"
      "<Policy open>\n  JobPrivateAccess all\n  JobPrivateValues none\n  SubscriptionPrivateAccess all\n"
      "  SubscriptionPrivateValues none\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n"
      "<Location />\n  Order deny,allow\n  Allow all\n</Location>\n";
  // As root, the server runs as lp with root as the system group; otherwise the caller's primary
  // group becomes the system group.
  const QString files = QString(root ? "User lp\nGroup lp\nSystemGroup root\n" : "SystemGroup " + primary_group_name() + "\n") +
                        "ServerRoot " + d.filePath("conf") + "\nRequestRoot " + d.filePath("spool") + "\nTempDir " +
                        d.filePath("spool/tmp") + "\nCacheDir " + d.filePath("cache") + "\nStateDir " +
                        d.filePath("state") + "\nAccessLog " + d.filePath("log/access_log") + "\nErrorLog " +
                        d.filePath("log/error_log") + "\nPageLog " + d.filePath("log/page_log") + "\n";
  if (!write_file(d.filePath("conf/cupsd.conf"), conf) || !write_file(d.filePath("conf/cups-files.conf"), files)) {
    reason_ = "cannot write the server's configuration";
    return;
  }

  // A null saved value marks a variable that was unset, so the destructor unsets it rather than
  // setting it to empty.
  for (const char* name : {"CUPS_SERVER", "CUPS_SERVERROOT", "HOME"}) saved_env_.append({name, qgetenv(name)});
  qputenv("CUPS_SERVER", QFile::encodeName(socket));
  const QDir client = client_folder();
  qputenv("CUPS_SERVERROOT", QFile::encodeName(client.filePath("client")));
  qputenv("HOME", QFile::encodeName(client.filePath("home")));
  cupsSetServer(nullptr);  // forget a server (and its connection) this thread may have used

  // -f keeps cupsd in the foreground, so pid_ stays its own pid; -c and -s pick the two written
  // configuration files.
  pid_ = start_helper(cupsd, {"-f", "-c", d.filePath("conf/cupsd.conf"), "-s", d.filePath("conf/cups-files.conf")},
                      d.filePath("log/cupsd.out"));
  if (pid_ <= 0) {
    reason_ = "cupsd could not be started";
    return;
  }
  QElapsedTimer t;
  t.start();
  // Polls every 100 ms for up to 20 s, and stops early if cupsd has already exited.
  while (t.elapsed() < 20000) {
    // lpstat succeeds either way; only its words tell.
    if (tool("lpstat", {"-r"}).trimmed() == "scheduler is running") {
      ok_ = true;
      return;
    }
    if (process_gone(pid_)) break;
    QThread::msleep(100);
  }
  // Reached on timeout or early exit; the logs explain why.
  reason_ = "cupsd did not answer: " + error_log();
}

PrivateCups::~PrivateCups() {
  // SIGTERM first, up to 20 s of waiting, then SIGKILL; reap_helper then collects the exit status.
  if (pid_ > 0 && !process_gone(pid_)) {
    ::kill(static_cast<pid_t>(pid_), SIGTERM);
    QElapsedTimer t;
    t.start();
    while (!process_gone(pid_) && t.elapsed() < 20000) QThread::msleep(50);
    if (!process_gone(pid_)) ::kill(static_cast<pid_t>(pid_), SIGKILL);
    reap_helper(pid_);
  }
  // Each variable is restored to its saved value, or unset if it was unset before.
  for (const auto& [name, value] : saved_env_) {
    if (value.isNull()) qunsetenv(name.constData());
    else qputenv(name.constData(), value);
  }
  // Drops the client's link to the server that was just stopped.
  cupsSetServer(nullptr);
}

QString PrivateCups::tool(const QString& program, const QStringList& args, bool* ok) const {
  // If the tool is not found the path is empty, spawning fails, and the result is empty text with
  // *ok false.
  const HelperRun run = run_helper(QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}),
                                   args, HelperOutput::Merged);
  if (ok) *ok = run.exit_code == 0;
  return QString::fromUtf8(run.output);
}

bool PrivateCups::add_raw_queue(const QString& name, quint16 port) {
  bool done = false;
  tool("lpadmin", {"-p", name, "-E", "-v", "socket://127.0.0.1:" + QString::number(port)}, &done);
  return done;
}

QString PrivateCups::reported_default() const {
  const QString out = tool("lpstat", {"-d"}).trimmed();
  const qsizetype colon = out.indexOf(": ");
  // For example, "system default destination: till" gives "till"; any other output gives an empty
  // string.
  return out.startsWith("system default destination") && colon >= 0 ? out.mid(colon + 2) : QString();
}

QString PrivateCups::error_log() const {
  QString text;
  // cupsd's own output comes first, then its error log; files that cannot be opened are skipped.
  for (const char* file : {"log/cupsd.out", "log/error_log"}) {
    QFile f(QDir(dir_.path()).filePath(file));
    if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
  }
  return text;
}

ReceiptListener::ReceiptListener() {
  unsigned port = 0;
  socket_ = listen_on_loopback(&port);
  // On failure port_ stays 0 and no thread is started.
  if (socket_ < 0) return;
  port_ = port;
  thread_ = std::thread([this] { serve(); });
}

ReceiptListener::~ReceiptListener() {
  // shutdown makes the blocked accept4 fail so serve returns; the socket is closed only after
  // join, so its descriptor cannot be reused while the thread still uses it.
  if (socket_ >= 0) ::shutdown(socket_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
  if (socket_ >= 0) ::close(socket_);
}

void ReceiptListener::serve() {
  for (;;) {
    // Connections are served one at a time; a second connection waits in the listen backlog until
    // the current one closes.
    const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;  // shut down
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
      // A job ends when the peer closes the connection (0) or on an error.
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    ::close(connection);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.append(bytes);
    }
    // Notified after the lock is released, so the woken waiter does not block on the mutex at
    // once.
    arrived_.notify_all();
  }
}

QList<QByteArray> ReceiptListener::wait_for(int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate guards against spurious wakeups; on timeout the jobs so far are returned,
  // possibly fewer than count.
  arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return jobs_.size() >= count; });
  return jobs_;
}

quint16 refusing_port() { return static_cast<quint16>(free_port()); }

QStringList pdf_pages(const QByteArray& pdf) {
  QTemporaryFile file(QDir::tempPath() + "/received-XXXXXX.pdf");
  // The bytes must be flushed before pdftotext opens the file by name; the file is removed when
  // file goes out of scope.
  if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) return {};
  // The argument "-" sends the text to stdout; Standard discards pdftotext's stderr.
  const HelperRun run = run_helper("pdftotext", {"-layout", file.fileName(), "-"}, HelperOutput::Standard);
  if (run.exit_code != 0) return {};
  // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the last
  // one.
  return QString::fromUtf8(run.output).split('\f', Qt::SkipEmptyParts);
}
