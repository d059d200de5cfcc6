#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

typedef struct st_mysql MYSQL;

namespace db {

struct ConnectParams {
  QString host;
  QString user;
  QString password;
  QString database;
  unsigned port = 3306;
};

// One row of a result, read by column name. NULL and unknown columns read as empty text.
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const QHash<QString, int>> index, std::vector<std::optional<QString>> values)
      : index_(std::move(index)), values_(std::move(values)) {}
  QString operator[](const QString& column) const;
  QString at(int i) const;
  bool isNull(const QString& column) const;
  int size() const { return static_cast<int>(values_.size()); }

 private:
  std::shared_ptr<const QHash<QString, int>> index_;
  std::vector<std::optional<QString>> values_;
};

struct Result {
  QStringList columns;
  std::vector<Row> rows;
  bool empty() const { return rows.empty(); }
  int size() const { return static_cast<int>(rows.size()); }
};

// A value to put into SQL: text (quoted and escaped), NULL, or a checked integer (unquoted).
class Value {
 public:
  Value(const QString& text) : text_(text) {}
  Value(const char* text) : text_(QString::fromUtf8(text)) {}
  static Value null() { return Value(); }
  static Value integer(std::int64_t n) {
    Value v;
    v.text_ = QString::number(n);
    v.kind_ = Integer;
    return v;
  }
  enum Kind { Text, Null, Integer };
  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }

 private:
  Value() : kind_(Null) {}
  QString text_;
  Kind kind_ = Text;
};

// One connection to the server. The connection charset is utf8mb4 (the server converts to the
// gbk tables), and CLIENT_FOUND_ROWS makes an UPDATE report the rows it matched.
class Connection {
 public:
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Null when the server cannot be reached; *error (when given) says why.
  static std::unique_ptr<Connection> open(const ConnectParams& params, QString* error = nullptr);

  // Runs one statement; false (with lastError) on failure. Any result set is discarded.
  bool run(const QString& sql);
  // Runs a query; nullopt on failure.
  std::optional<Result> query(const QString& sql);
  // Rows changed (or matched, for UPDATE) by the last statement.
  std::uint64_t affectedRows() const;
  std::uint64_t insertId() const;

  // Builds SQL from a template whose "?" marks take the values in order: texts quoted and
  // escaped, integers bare, NULL as NULL. Typed text therefore never changes the statement.
  QString format(const QString& sqlTemplate, const std::vector<Value>& values) const;
  // 'text' quoted and escaped for this connection.
  QString quote(const QString& text) const;
  // The text escaped for a LIKE pattern (also % and _), without quotes.
  QString escapeLike(const QString& text) const;

  // Runs statements separated by ";" at line ends (a schema file).
  bool runScript(const QString& script);

  QString lastError() const { return lastError_; }
  unsigned lastErrno() const { return lastErrno_; }
  QString serverVersion() const;
  bool ping();
  MYSQL* raw() const { return mysql_; }

 private:
  explicit Connection(MYSQL* m) : mysql_(m) {}
  bool exec(const QString& sql);
  void recordError();
  MYSQL* mysql_;
  QString lastError_;
  unsigned lastErrno_ = 0;
  std::uint64_t affected_ = 0;
  std::uint64_t insertId_ = 0;
};

// Begins on construction; rolls back on destruction unless commit() succeeded.
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return begun_; }
  bool commit();

 private:
  Connection& conn_;
  bool begun_ = false;
  bool done_ = false;
};

}  // namespace db
