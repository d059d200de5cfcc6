#include "db.h"

#include <mysql.h>

namespace db {

QString Row::operator[](const QString& column) const {
  if (!index_) return {};
  auto it = index_->constFind(column);
  if (it == index_->constEnd()) return {};
  return at(it.value());
}

QString Row::at(int i) const {
  if (i < 0 || i >= size() || !values_[static_cast<size_t>(i)]) return {};
  return *values_[static_cast<size_t>(i)];
}

bool Row::isNull(const QString& column) const {
  if (!index_) return true;
  auto it = index_->constFind(column);
  return it == index_->constEnd() || !values_[static_cast<size_t>(it.value())];
}

Connection::~Connection() {
  if (mysql_) mysql_close(mysql_);
}

std::unique_ptr<Connection> Connection::open(const ConnectParams& p, QString* error) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  unsigned timeout = 5;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  const QByteArray host = p.host.toUtf8(), user = p.user.toUtf8(), pass = p.password.toUtf8(),
                   dbname = p.database.toUtf8();
  if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(),
                          dbname.isEmpty() ? nullptr : dbname.constData(), p.port, nullptr,
                          CLIENT_FOUND_ROWS)) {
    if (error) *error = QString::fromUtf8(mysql_error(m));
    mysql_close(m);
    return nullptr;
  }
  mysql_set_character_set(m, "utf8mb4");
  return std::unique_ptr<Connection>(new Connection(m));
}

void Connection::recordError() {
  lastErrno_ = mysql_errno(mysql_);
  lastError_ = QString::fromUtf8(mysql_error(mysql_));
}

bool Connection::exec(const QString& sql) {
  const QByteArray bytes = sql.toUtf8();
  if (mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0) {
    recordError();
    return false;
  }
  lastErrno_ = 0;
  lastError_.clear();
  return true;
}

bool Connection::run(const QString& sql) {
  if (!exec(sql)) return false;
  affected_ = mysql_affected_rows(mysql_);
  insertId_ = mysql_insert_id(mysql_);
  bool ok = true;
  // Drain every result (a script may hold several statements).
  for (;;) {
    if (MYSQL_RES* r = mysql_store_result(mysql_)) mysql_free_result(r);
    else if (mysql_field_count(mysql_) != 0) {
      recordError();
      ok = false;
    }
    int next = mysql_next_result(mysql_);
    if (next > 0) {
      recordError();
      return false;
    }
    if (next < 0) break;
  }
  return ok;
}

std::optional<Result> Connection::query(const QString& sql) {
  if (!exec(sql)) return std::nullopt;
  MYSQL_RES* res = mysql_store_result(mysql_);
  affected_ = mysql_affected_rows(mysql_);
  Result out;
  if (res) {
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fields = mysql_fetch_fields(res);
    auto index = std::make_shared<QHash<QString, int>>();
    for (unsigned i = 0; i < n; ++i) {
      const QString name = QString::fromUtf8(fields[i].name, fields[i].name_length);
      out.columns << name;
      if (!index->contains(name)) index->insert(name, static_cast<int>(i));
    }
    out.rows.reserve(static_cast<size_t>(mysql_num_rows(res)));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
      unsigned long* lengths = mysql_fetch_lengths(res);
      std::vector<std::optional<QString>> values(n);
      for (unsigned i = 0; i < n; ++i)
        if (row[i]) values[i] = QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]));
      out.rows.emplace_back(index, std::move(values));
    }
    mysql_free_result(res);
  } else if (mysql_field_count(mysql_) != 0) {
    recordError();
    return std::nullopt;
  }
  while (mysql_next_result(mysql_) == 0) {
    if (MYSQL_RES* r = mysql_store_result(mysql_)) mysql_free_result(r);
  }
  return out;
}

std::uint64_t Connection::affectedRows() const { return affected_; }
std::uint64_t Connection::insertId() const { return insertId_; }

QString Connection::quote(const QString& text) const {
  const QByteArray in = text.toUtf8();
  QByteArray out(in.size() * 2 + 1, '\0');
  unsigned long n = mysql_real_escape_string(mysql_, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
  out.truncate(static_cast<qsizetype>(n));
  return "'" + QString::fromUtf8(out) + "'";
}

QString Connection::escapeLike(const QString& text) const {
  QString q = quote(text);
  q = q.mid(1, q.size() - 2);
  q.replace("%", "\\%").replace("_", "\\_");
  return q;
}

QString Connection::format(const QString& sqlTemplate, const std::vector<Value>& values) const {
  QString out;
  size_t next = 0;
  for (QChar c : sqlTemplate) {
    if (c == '?' && next < values.size()) {
      const Value& v = values[next++];
      switch (v.kind()) {
        case Value::Null: out += "NULL"; break;
        case Value::Integer: out += v.text(); break;
        case Value::Text: out += quote(v.text()); break;
      }
    } else {
      out += c;
    }
  }
  return out;
}

bool Connection::runScript(const QString& script) {
  // Several statements in one text only here; every other statement runs alone.
  if (mysql_set_server_option(mysql_, MYSQL_OPTION_MULTI_STATEMENTS_ON) != 0) {
    recordError();
    return false;
  }
  const bool ok = run(script);
  mysql_set_server_option(mysql_, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
  return ok;
}

QString Connection::serverVersion() const { return QString::fromUtf8(mysql_get_server_info(mysql_)); }

bool Connection::ping() { return mysql_ping(mysql_) == 0; }

Transaction::Transaction(Connection& c) : conn_(c) { begun_ = conn_.run("START TRANSACTION"); }

Transaction::~Transaction() {
  if (begun_ && !done_) conn_.run("ROLLBACK");
}

bool Transaction::commit() {
  if (!begun_ || done_) return false;
  done_ = conn_.run("COMMIT");
  return done_;
}

}  // namespace db
