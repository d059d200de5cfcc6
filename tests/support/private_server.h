#pragma once
#include <QString>
#include <QTemporaryDir>

#include "core/database/db.h"

// A MariaDB server of one test's own, for what the shared test server must not suffer: being
// killed, restarted or stopped mid-run. Its data folder lives as long as the object.
class PrivateServer {
 public:
  PrivateServer();  // throws std::runtime_error with the server's log when it cannot start
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  unsigned port() const { return port_; }
  // root@127.0.0.1 with the program's password, short time-outs unless changed by the caller.
  db::ConnectParams params(const QString& database = {}) const;
  void kill();    // SIGKILL, returns when the process is gone
  void start();   // again on the same port and data, returns when it answers
  void pause();   // SIGSTOP: a server that accepts connections and never answers
  void resume();  // SIGCONT
  QString error_log() const;

 private:
  void launch();
  bool answers() const;
  QTemporaryDir dir_;
  unsigned port_ = 0;
  qint64 pid_ = 0;
};
