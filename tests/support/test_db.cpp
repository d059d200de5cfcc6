/*
 * Creates and drops a uniquely named database per test on the shared server, loading the shipped
 * schema file, and exposes the name through the environment so the program's own connect code
 * finds it.
 */
#include "test_db.h"

#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/database/schema_upgrade.h"

QString create_shipped_database(const db::ConnectParams& server, const QString& name) {
  QFile schema(QStringLiteral(BUFFETPOS_SOURCE_DIR) + "/assets/mysql/db_zlv5.sql");
  if (!schema.open(QIODevice::ReadOnly)) return "schema file missing: " + schema.fileName();
  QString error;
  const auto admin = db::Connection::open(server, &error);
  if (!admin) return "server not reachable: " + error;
  // The admin connection has no database selected, so a second connection naming the new database
  // is opened to run the schema script.
  if (!admin->run("CREATE DATABASE `" + name + "` DEFAULT CHARACTER SET gbk")) return admin->last_error();
  db::ConnectParams p = server;
  p.database = name;
  const auto conn = db::Connection::open(p, &error);
  if (!conn) return error;
  if (!conn->run_script(QString::fromUtf8(schema.readAll()))) return "schema did not load: " + conn->last_error();
  return {};
}

db::ConnectParams test_server_params() {
  db::ConnectParams p = database_params("127.0.0.1");
  p.database.clear();
  // Each connection a test opens stands for a terminal of its own (its lock made on first use).
  p.alive_lock.clear();
  return p;
}

TestDatabase::TestDatabase() {
  QString error;
  // The admin connection is opened before any name is made, so an unreachable server throws with
  // the hint about the test script.
  admin_ = db::Connection::open(test_server_params(), &error);
  if (!admin_)
    throw std::runtime_error("test database server not reachable (run the tests through scripts/test.sh): " +
                             error.toStdString());
  // Id128 gives the UUID's hex digits without braces or dashes; the first 20 of them follow the t_
  // prefix.
  name_ = "t_" + QUuid::createUuid().toString(QUuid::Id128).left(20);
  if (const QString failed = create_shipped_database(test_server_params(), name_); !failed.isEmpty())
    throw std::runtime_error(failed.toStdString());
  qputenv("BUFFETPOS_DB_NAME", name_.toUtf8());
}

TestDatabase::~TestDatabase() {
  // Dropping through the admin connection needs no connection to the test database itself; the
  // environment variable goes with it.
  admin_->run("DROP DATABASE IF EXISTS `" + name_ + "`");
  qunsetenv("BUFFETPOS_DB_NAME");
}

db::ConnectParams TestDatabase::params() const {
  db::ConnectParams p = test_server_params();
  p.database = name_;
  return p;
}

std::unique_ptr<db::Connection> TestDatabase::connect() const { return db::Connection::open(params()); }
