#pragma once
#include <QString>

#include <memory>

#include "core/database/db.h"

// A database of its own for one test, made from the shipped schema and dropped afterwards.
// Its name is put into BUFFETPOS_DB_NAME, so the program's own connect reaches it.
class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  const QString& name() const { return name_; }
  db::ConnectParams params() const;
  // A new connection to this database: another terminal.
  std::unique_ptr<db::Connection> connect() const;
  // The admin connection (no database selected), for checks across databases.
  db::Connection& admin() { return *admin_; }

 private:
  QString name_;
  std::unique_ptr<db::Connection> admin_;
};

// Makes the database `name` (GBK) on the server that `server` reaches (admin values, no database
// selected) and loads the shipped schema into it, not yet upgraded. Empty on success, else why not.
QString create_shipped_database(const db::ConnectParams& server, const QString& name);

// Admin connection values of the private test server (port from BUFFETPOS_DB_PORT).
db::ConnectParams test_server_params();
