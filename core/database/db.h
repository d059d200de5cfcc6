#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

typedef struct st_mysql MYSQL;

namespace db {

struct ConnectParams {
  QString host;  // empty means 127.0.0.1, never the local Unix socket
  QString user;
  QString password;
  QString database;
  unsigned port = 3306;
  // Seconds. A dead or stalled server must not hold the window thread for long.
  unsigned connect_timeout = 3;
  unsigned read_timeout = 5;
  unsigned write_timeout = 5;
  // Seconds a write whose answer was lost keeps trying to read back what it did: long enough
  // for a server restart, so that the cashier is seldom left not knowing.
  unsigned read_back_timeout = 10;
  // Seconds a session's transaction may sit between statements before the server ends the
  // session (its transaction rolls back): a till that left the network or lost power inside a
  // transaction holds its rows no longer than that. Not below the read time-out, so that a
  // transaction whose till still waits for an answer is never ended by it. 0 leaves the
  // server's own (none). Our transactions never wait for a person between their statements.
  unsigned idle_transaction_timeout = 6;
  // Seconds a statement waits for a row another session holds before it is refused: below the
  // read time-out, so that a held row is told as held, not as a server that does not answer.
  unsigned lock_wait_timeout = 2;
  // A named lock the connection holds while it is open, taken again after every reconnect
  // (when no other connection holds it): other terminals see by it that this one is alive.
  // Empty for none.
  QString alive_lock;
};

class Connection;
// Run on a connection after every reconnect, once its alive lock is held again.
using ReconnectHook = std::function<void(Connection&)>;

// One row of a result, read by column name. NULL reads as empty text; so does an unknown
// column, which debug builds warn about (it is nearly always a misspelt name).
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const QHash<QString, int>> index, std::vector<std::optional<QString>> values)
      : index_(std::move(index)), values_(std::move(values)) {}
  QString operator[](const QString& column) const;
  QString at(int i) const;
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
  // The first row's column, or empty text when there is no row.
  QString first(const QString& column) const { return rows.empty() ? QString() : rows.front()[column]; }
};

// A value for a "?" mark: text (quoted and escaped), NULL, a checked integer (bare), a LIKE
// pattern whose typed part matches literally while the given wildcards stay wildcards, or bytes
// (a hexadecimal literal, '' when empty: a blob column as it stands, never re-encoded).
class Value {
 public:
  enum Kind { Text, Null, Integer, Like, Bytes };
  Value(const QString& text) : text_(text) {}
  Value(const char* text) : text_(QString::fromUtf8(text)) {}
  Value(int n) : text_(QString::number(n)), kind_(Integer) {}
  Value(long n) : text_(QString::number(n)), kind_(Integer) {}
  Value(long long n) : text_(QString::number(n)), kind_(Integer) {}
  static Value null() { return Value(Null); }
  static Value integer(std::int64_t n) { return Value(n); }
  // like("%", typed, "%") is a pattern for "contains typed".
  static Value like(const QString& before, const QString& typed, const QString& after);
  static Value bytes(const QByteArray& data);
  Kind kind() const { return kind_; }
  const QString& text() const { return text_; }
  const QByteArray& data() const { return bytes_; }

 private:
  explicit Value(Kind k) : kind_(k) {}
  QString text_;
  QByteArray bytes_;
  Kind kind_ = Text;
};
using Values = std::vector<Value>;
// A statement with the values for its marks.
using Statement = std::pair<QString, Values>;

// What a guarded write did: done, refused because the rows it expected had changed (another
// terminal was first), failed with the server's error before the server could apply it, or
// unknown: the connection died after the write (a COMMIT, or a statement outside a
// transaction) was sent, so the server may have applied it. Unknown is resolved by reading back
// what the write must have changed (resolve_unknown).
enum class Outcome { Done, Refused, Failed, Unknown };

class Connection;
// Whether a write is in the database, read back on the connection: true or false, or nullopt
// when the read itself failed.
using Witness = std::function<std::optional<bool>(Connection&)>;

// Rows of texts held flat: every cell's text one after another in one buffer, and where each
// ends. A hundred thousand rows of a list are a few allocations, not one or two per cell, so
// they fill, free and refill in time that stays the same from one opening to the next.
class TextTable {
 public:
  explicit TextTable(int columns = 0) : columns_(columns) {}
  int columns() const { return columns_; }
  int rows() const { return columns_ > 0 ? static_cast<int>(ends_.size() / static_cast<size_t>(columns_)) : 0; }
  // Rows and columns from 0; outside the table an empty view.
  QStringView view(int row, int column) const;
  QString cell(int row, int column) const { return view(row, column).toString(); }
  // Appends the next cell (rows are filled left to right, top to bottom).
  void append(QStringView text);
  void append_utf8(const char* text, qsizetype length);

 private:
  int columns_;
  QString text_;
  std::vector<quint32> ends_;  // end of each cell in text_
};

// One connection to the server. The connection charset is utf8mb4 (the server converts to the
// gbk tables), and CLIENT_FOUND_ROWS makes an UPDATE report the rows it matched.
//
// A statement that finds the connection gone reopens it once and is sent again, unless a
// transaction is open: then it fails, and so does the transaction as a whole.
class Connection {
 public:
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Null when the server cannot be reached; *error (when given) says why.
  static std::unique_ptr<Connection> open(const ConnectParams& params, QString* error = nullptr);

  // Runs one statement whose "?" marks take the values; false (with last_error) on failure,
  // also when the marks and the values do not match in number (then nothing is sent).
  bool run(const QString& sql, const Values& values = {});
  // Runs a query; nullopt on failure, never an empty result in its place.
  std::optional<Result> query(const QString& sql, const Values& values = {});
  // Only the named columns of each row, as texts (NULL as empty): what a list shows, read
  // straight from the wire without an intermediate copy. An empty name reads an empty column.
  std::optional<std::vector<QStringList>> query_texts(const QString& sql, const Values& values,
                                                      const QStringList& columns);
  // The same held flat: the form for lists that can grow long.
  std::optional<TextTable> query_table(const QString& sql, const Values& values, const QStringList& columns);
  // An UPDATE or DELETE that must touch exactly `expected` rows (matched, not changed).
  Outcome run_guarded(const QString& sql, const Values& values, std::uint64_t expected = 1);
  // What one statement of a batch did.
  struct Step {
    std::uint64_t affected = 0;  // rows matched by an UPDATE, changed by other writes
    std::uint64_t insert_id = 0;
    Result rows;  // what a query read
  };
  // Inside a transaction only: the statements in one packet (one round trip), with what each
  // did, so that the checks made on them (rows matched, rows read) still come before the COMMIT.
  // The server stops at the first statement that fails; nullopt then (with last_error), and the
  // transaction fails as a whole.
  std::optional<std::vector<Step>> run_batch(const std::vector<Statement>& statements);

  // Rows matched by the last UPDATE, changed by other statements.
  std::uint64_t affected_rows() const { return affected_; }
  std::uint64_t insert_id() const { return insert_id_; }

  // The statement with its marks filled (marks inside quoted text or names are left alone);
  // nullopt and last_error when the numbers differ.
  std::optional<QString> format(const QString& sql, const Values& values);
  // 'text' quoted and escaped for this connection.
  QString quote(const QString& text) const;

  // Runs statements separated by ";" at line ends (a schema file).
  bool run_script(const QString& script);

  QString last_error() const { return last_error_; }
  unsigned last_errno() const { return last_errno_; }
  // True when the last failure may have been applied by the server: the connection died after
  // a COMMIT or a write outside a transaction was sent. Then failure() is Unknown, else Failed.
  bool outcome_unknown() const { return unknown_; }
  Outcome failure() const { return unknown_ ? Outcome::Unknown : Outcome::Failed; }
  QString server_version() const;
  bool ping();
  bool in_transaction() const { return in_transaction_; }
  // Inside a transaction: `sql` (ours, without marks) goes to the server in the packet of the
  // next statement, ahead of it, and fails the transaction with it. Only for a write whose rows
  // matter to nobody (the change counter); outside a transaction it runs at once.
  bool run_ahead(const QString& sql);
  // Statements sent and the packets that carried them: a packet is one round trip to the server.
  std::uint64_t statements_sent() const { return statements_sent_; }
  std::uint64_t round_trips() const { return round_trips_; }

  // Reopens in place with these values: whoever holds this object keeps a working one. When
  // the server cannot be reached the old connection stays (its statements fail and try again)
  // and is_open() turns false until a later reconnect succeeds.
  bool reconnect(const ConnectParams& params);
  // Puts the connection of `fresh` (opened elsewhere, e.g. off the window thread) in place of
  // this one, whose own handle is closed at once. Refused inside a transaction.
  bool take_over(Connection& fresh);
  bool is_open() const { return open_; }
  // Called with true once a statement (or the reconnect before it) has waited a moment for the
  // server, and with false when that wait ends, on the thread that sends it: the program shows
  // that it waits while the server is slow.
  void set_wait_notice(std::function<void(bool waiting)> notice) { wait_notice_ = std::move(notice); }
  // Who knows whether the server answers. While `answering` says no, a statement fails at once
  // (nothing sent, nothing reopened: reconnecting is then someone else's job); `lost` is told
  // on the sending thread when a statement that was sent got no answer within the read
  // time-out. Either may be empty.
  void set_server_watch(std::function<bool()> answering, std::function<void()> lost) {
    server_answering_ = std::move(answering);
    server_lost_ = std::move(lost);
  }
  MYSQL* raw() const { return mysql_; }
  // This connection's session on the server (its connection id).
  unsigned long session_id() const;
  // The name of the lock that shows this connection's terminal alive; a connection opened
  // without one gets a name of its own here, held from now on.
  QString alive_lock();
  // Takes the terminal's lock when no session holds it: one of this terminal's that held it may
  // have ended since (closed on a reconnect, or killed), and until the lock is taken again other
  // terminals take this one's orders for a dead terminal's.
  void claim_alive_lock();
  // The same claim as an expression to read within another query (1 when taken now, 0 otherwise),
  // so that a poll that claims sends one statement: "0" without a lock.
  QString alive_lock_claim() const;
  // What to run after every reconnect (the rows this terminal holds told that it is back).
  void set_on_reconnect(ReconnectHook hook) { on_reconnect_ = std::move(hook); }
  bool has_on_reconnect() const { return static_cast<bool>(on_reconnect_); }

 private:
  friend class Transaction;
  friend Outcome resolve_unknown(Connection&, const Witness&);
  Connection(MYSQL* m, const ConnectParams& p) : mysql_(m), params_(p) {}
  // Sends the statement; repeats it once on a fresh connection where that is safe.
  bool send(const QByteArray& sql, bool repeatable);
  bool send_once(const QByteArray& sql, int leading, bool* answered);
  bool reopen();
  // Ends the server's session (its open transaction rolls back there) without waiting for it.
  void end_session();
  // The session's transaction was left without an answer: the server may still hold it and its
  // row locks (a path that died does not carry our socket's close), so the next handle ends it.
  void abandon_session();
  // On a new handle: ends the abandoned session by its id, when it is known to belong to this
  // server run (ids are not handed out twice within a run).
  void end_abandoned_session();
  // True (with the error set) while the server watch says the server does not answer.
  bool refused_by_watch();
  // What every new handle needs: the server's run read and the terminal's lock claimed, in one
  // statement.
  void after_connect();
  void run_reconnect_hook();
  bool peer_closed() const;
  void record_error();
  void set_error(unsigned code, const QString& text);
  // Runs a query and hands each row's wanted columns to take (a null text for NULL or a column
  // the result lacks); false on failure, also when the rows were cut by one.
  bool read_columns(const QString& sql, const Values& values, const QStringList& columns,
                    const std::function<void(const char* const* texts, const unsigned long* lengths)>& take);
  MYSQL* mysql_;
  ConnectParams params_;
  QByteArray statement_;  // the last one sent, for the error hook
  QString last_error_;
  unsigned last_errno_ = 0;
  std::uint64_t affected_ = 0;
  std::uint64_t insert_id_ = 0;
  bool in_transaction_ = false;
  // A transaction's START TRANSACTION and statements run ahead travel with its next statement.
  bool begin_pending_ = false;
  QByteArray ahead_;
  int ahead_count_ = 0;
  std::uint64_t statements_sent_ = 0;
  std::uint64_t round_trips_ = 0;
  ReconnectHook on_reconnect_;
  bool in_reconnect_hook_ = false;
  bool committing_ = false;
  bool unknown_ = false;
  unsigned long lost_session_ = 0;
  // When the server this handle talks to started (seconds since the epoch), 0 when not known.
  // Session ids are not handed out twice within one run of the server, so a session id with its
  // run names our session, whatever hop (NAT, proxy) changes the port the server sees.
  std::int64_t server_run_ = 0;
  std::int64_t lost_run_ = 0;
  // A session left inside a transaction, and its run: ended at the next new handle.
  unsigned long abandoned_session_ = 0;
  std::int64_t abandoned_run_ = 0;
  // The run read in its first second, not yet shown to have lasted past it.
  std::int64_t young_run_ = 0;
  std::chrono::steady_clock::time_point young_until_;
  bool open_ = true;
  std::function<void(bool)> wait_notice_;
  std::function<bool()> server_answering_;
  std::function<void()> server_lost_;
};

// The error of a statement refused because the server is known not to answer.
extern const char* const kServerNotAnsweringError;

// Errors of a statement refused because another session held the rows it needed past the lock
// wait, or a deadlock: the server answers, the rows are in use.
bool is_row_held(unsigned code);
// What the cashier is told of such a refusal, naming what the statement wanted (`sql`, ours).
QString row_held_error(const QString& sql);

// `sql` (an UPDATE or a locking read of ours) refused at once when a row it needs is held, with a
// row-held error: for writes that only keep a display current and may be left to the next time.
QString without_lock_wait(const QString& sql);

// From when *flag turns true, every wait of this thread's connections for the server ends at
// once, as a time-out (a worker the program stops); null for never. Per thread.
void cancel_waits_when(const std::atomic<bool>* flag);

// Begins on construction; rolls back on destruction unless commit() succeeded. The START
// TRANSACTION is sent in the packet of the transaction's first statement (one round trip less),
// so a transaction that cannot begin fails at that statement.
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool ok() const { return begun_; }
  // False when it failed; the connection's failure() then tells a transaction surely rolled back
  // from one whose COMMIT was sent and not answered.
  bool commit();

 private:
  Connection& conn_;
  bool begun_ = false;
  bool done_ = false;
};

// Called with every error a statement gets from the server or the client library, on any
// connection and any thread, with the statement sent: tests record them. Empty for none.
using ErrorHook = std::function<void(unsigned code, const QString& error, const QString& statement)>;
void set_error_hook(ErrorHook hook);

// Errors that mean the connection itself is gone, not the statement.
bool is_connection_error(unsigned code);

// Errors after which the server gave the transaction up because another one held what it
// needed: a deadlock, or the auto-increment lock failing the same way. Nothing of it stays, so
// it can run again.
bool is_transaction_conflict(unsigned code);

// Runs a whole transaction again, at most `tries` times in all, while it fails by a conflict.
// The attempt must begin its own transaction and leave nothing behind when it fails.
template <typename Attempt>
auto retry_conflicts(Connection& conn, Attempt&& attempt, int tries = 3) -> decltype(attempt()) {
  for (int i = 1;; ++i) {
    auto result = attempt();
    if (i >= tries || !is_transaction_conflict(conn.last_errno())) return result;
  }
}

// Settles an Unknown outcome: reconnects and makes sure the lost session is gone before it reads
// the witness, so that nothing of it can still commit: gone by itself, ended here when idle (an
// open transaction rolls back), waited for while it runs a statement, or gone with a server that
// restarted since. Done when the witness shows the write, Failed when it shows none, Unknown when
// the session cannot be shown gone within read_back_timeout or the witness cannot be read. The
// connection's last error stays the one that made the outcome unknown.
Outcome resolve_unknown(Connection& conn, const Witness& witness);

// The witness of a write that inserted row `id` of `table` in its transaction: ids are not
// handed out twice, so that row exists only when this very write was committed. `also` (with
// its values) names more of the row, for an id handed out again after a crash lost the counter.
// `table` and `also` are ours, never typed text.
Witness row_inserted(const QString& table, std::uint64_t id, const QString& also = {}, const Values& values = {});

}  // namespace db
