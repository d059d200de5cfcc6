#include "core/database/db.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUuid>

#include <errmsg.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "core/database/mariadb_library.h"

namespace db {

namespace {

void warn_unknown_column([[maybe_unused]] const QString& column) {
#ifndef NDEBUG
  qWarning() << "no column named" << column << "in this result";
#endif
}

// Backslash, % and _ of typed text match literally in a LIKE pattern (backslash is the escape).
QString escape_like_text(const QString& typed) {
  QString out;
  out.reserve(typed.size() + 4);
  for (QChar c : typed) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

// 0x and the bytes in hexadecimal; '' for none, since a bare 0x is no literal.
QString hex_literal(const QByteArray& data) {
  if (data.isEmpty()) return "''";
  QByteArray out(data.size() * 2 + 1, '\0');
  const unsigned long n =
      mariadb().mysql_hex_string(out.data(), data.constData(), static_cast<unsigned long>(data.size()));
  out.truncate(static_cast<qsizetype>(n));
  return "0x" + QString::fromLatin1(out);
}

}  // namespace

bool is_connection_error(unsigned code) {
  switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_CONN_HOST_ERROR:
    case CR_CONNECTION_ERROR:
    case 2055:  // lost connection at a given stage (system error)
    case 1053:  // server shutdown in progress
    case 1927:  // connection was killed
    case 4031:  // disconnected by the server for inactivity
      return true;
    default:
      return false;
  }
}

namespace {
// Statements fail on workers' threads too (the change-counter poll): the hook is swapped and
// taken under a lock, and called outside it.
std::mutex error_hook_mutex;
ErrorHook& error_hook() {
  static ErrorHook hook;
  return hook;
}
ErrorHook current_error_hook() {
  std::lock_guard lock(error_hook_mutex);
  return error_hook();
}
}  // namespace

void set_error_hook(ErrorHook hook) {
  std::lock_guard lock(error_hook_mutex);
  error_hook() = std::move(hook);
}

bool is_transaction_conflict(unsigned code) { return code == 1213 || code == 1467; }

Value Value::like(const QString& before, const QString& typed, const QString& after) {
  Value v(before + escape_like_text(typed) + after);
  v.kind_ = Like;
  return v;
}

Value Value::bytes(const QByteArray& data) {
  Value v(QString{});
  v.bytes_ = data;
  v.kind_ = Bytes;
  return v;
}

QString Row::operator[](const QString& column) const {
  if (index_) {
    auto it = index_->constFind(column);
    if (it != index_->constEnd()) return at(it.value());
  }
  warn_unknown_column(column);
  return {};
}

QString Row::at(int i) const {
  if (i < 0 || i >= size() || !values_[static_cast<size_t>(i)]) return {};
  return *values_[static_cast<size_t>(i)];
}

namespace {

// What this thread's waits for the server answer to: a stop that ends them (a worker the program
// ends), the notice of the statement being sent, and whether the last wait ran out of time.
struct ThreadWaits {
  const std::atomic<bool>* cancel = nullptr;
  const std::function<void(bool)>* notice = nullptr;
  bool timed_out = false;
};
thread_local ThreadWaits thread_waits;

constexpr int kWaitSliceMs = 50;
// A healthy server answers well within this: only a longer wait is shown.
constexpr int kWaitNoticeMs = 150;

// Every wait of the client library for the server's socket (connect, handshake, reads, writes)
// comes here instead of its own poll: in slices, so that a stop can end it, and telling the
// statement's notice when it lasts. 0 (a time-out) when the time ran out or the wait was stopped.
int wait_for_server(my_socket socket, my_bool is_read, int timeout_ms) {
  ThreadWaits& waits = thread_waits;
  pollfd p{static_cast<int>(socket), static_cast<short>(is_read ? POLLIN : POLLOUT), 0};
  const auto begun = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count());
  };
  const std::function<void(bool)>* noticed = nullptr;
  int rc = 0;
  for (;;) {
    if (waits.cancel && waits.cancel->load()) break;
    const int left = timeout_ms < 0 ? kWaitSliceMs : timeout_ms - elapsed();
    if (left <= 0) break;
    rc = ::poll(&p, 1, std::min(left, kWaitSliceMs));
    if (rc < 0 && errno == EINTR) continue;
    if (rc != 0) break;
    if (!noticed && waits.notice && *waits.notice && elapsed() >= kWaitNoticeMs) {
      noticed = waits.notice;
      (*noticed)(true);
    }
  }
  if (noticed) (*noticed)(false);
  if (rc == 0) {
    waits.timed_out = true;
    errno = ETIMEDOUT;
  }
  return rc;
}

MYSQL* connect_handle(const ConnectParams& p, QString* error, unsigned* code) {
  MYSQL* m = mariadb().mysql_init(nullptr);
  if (!m) {
    if (error) *error = "out of memory";
    return nullptr;
  }
  mariadb().mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &p.connect_timeout);
  mariadb().mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &p.read_timeout);
  mariadb().mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &p.write_timeout);
  mariadb().mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mariadb().mysql_optionsv(m, MARIADB_OPT_IO_WAIT, &wait_for_server);
  // An empty host would mean the local Unix socket: the program always means TCP on 127.0.0.1.
  const QString host_text = p.host.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : p.host.trimmed();
  const QByteArray host = host_text.toUtf8(), user = p.user.toUtf8(), pass = p.password.toUtf8(),
                   dbname = p.database.toUtf8();
  // Several statements to a packet (transactions' neighbours, batches): a statement's text is
  // always ours with every value bound or quoted, so typed text can never add a statement.
  if (!mariadb().mysql_real_connect(m, host.constData(), user.constData(), pass.constData(),
                                    dbname.isEmpty() ? nullptr : dbname.constData(), p.port, nullptr,
                                    CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS)) {
    if (error) *error = QString::fromUtf8(mariadb().mysql_error(m));
    if (code) *code = mariadb().mysql_errno(m);
    mariadb().mysql_close(m);
    return nullptr;
  }
  mariadb().mysql_set_character_set(m, "utf8mb4");
  return m;
}

}  // namespace

Connection::~Connection() {
  if (mysql_) mariadb().mysql_close(mysql_);
}

std::unique_ptr<Connection> Connection::open(const ConnectParams& p, QString* error) {
  MYSQL* m = connect_handle(p, error, nullptr);
  if (!m) return nullptr;
  std::unique_ptr<Connection> c(new Connection(m, p));
  c->after_connect();
  return c;
}

void Connection::claim_alive_lock() {
  if (params_.alive_lock.isEmpty()) return;
  // Held by another connection of the same terminal, or not granted: the terminal still shows
  // alive by that one, or is taken for gone until a later claim gets it. Taken only when free,
  // so that claims repeated by a holder do not stack.
  const QByteArray sql = "select " + alive_lock_claim().toUtf8();
  ++statements_sent_;
  ++round_trips_;
  if (mariadb().mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) return;
  if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
}

QString Connection::alive_lock_claim() const {
  if (params_.alive_lock.isEmpty()) return "0";
  const QString name = quote(params_.alive_lock);
  return "if(is_used_lock(" + name + ") is null, get_lock(" + name + ", 0), 0)";
}

QString Connection::alive_lock() {
  if (params_.alive_lock.isEmpty()) {
    params_.alive_lock = "buffetpos " + QUuid::createUuid().toString(QUuid::WithoutBraces);
    claim_alive_lock();
  }
  return params_.alive_lock;
}

void Connection::record_error() {
  last_errno_ = mariadb().mysql_errno(mysql_);
  last_error_ = QString::fromUtf8(mariadb().mysql_error(mysql_));
  if (const ErrorHook hook = current_error_hook()) hook(last_errno_, last_error_, QString::fromUtf8(statement_));
  // The server answers: another till holds what the statement needs, and the cashier is told so.
  if (is_row_held(last_errno_)) last_error_ = row_held_error(QString::fromUtf8(statement_));
}

void Connection::set_error(unsigned code, const QString& text) {
  last_errno_ = code;
  last_error_ = text;
}

const char* const kServerNotAnsweringError = "数据库服务器没有回应";

void cancel_waits_when(const std::atomic<bool>* flag) { thread_waits.cancel = flag; }

bool Connection::refused_by_watch() {
  if (!server_answering_ || server_answering_()) return false;
  set_error(CR_SERVER_GONE_ERROR, QString::fromUtf8(kServerNotAnsweringError));
  return true;
}

void Connection::end_session() {
  // The server sees the socket close and ends the session; the handle is reopened at its next use.
  const int fd = static_cast<int>(mariadb().mysql_get_socket(mysql_));
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

unsigned long Connection::session_id() const { return mariadb().mysql_thread_id(mysql_); }

void Connection::abandon_session() {
  abandoned_session_ = session_id();
  abandoned_run_ = server_run_;
}

void Connection::end_abandoned_session() {
  const unsigned long id = abandoned_session_;
  const std::int64_t run = abandoned_run_;
  abandoned_session_ = 0;
  abandoned_run_ = 0;
  // In another run the id may be another terminal's session; ours went with the run before.
  if (id == 0 || run == 0 || run != server_run_ || id == session_id()) return;
  const QByteArray sql = "kill " + QByteArray::number(static_cast<qulonglong>(id));
  ++statements_sent_;
  ++round_trips_;
  // Refused when the session has ended meanwhile (by its idle time-out, or its close arrived).
  mariadb().mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size()));
}

bool is_row_held(unsigned code) { return code == 1205 || code == 1213; }

QString row_held_error(const QString& sql) {
  // The rows a statement waits for are those of the tables it names; a packet may name several.
  struct Held {
    const char* table;
    const char* words;
  };
  static const Held kHeld[] = {{"桌台", "桌台"},     {"商品", "商品"},     {"会员", "会员"},
                               {"账单", "账单"},     {"酒水账单", "账单"}, {"二消表", "账单"},
                               {"流水预留", "账单"}, {"交班", "交班记录"}, {"日记账", "日记账"}};
  static const QRegularExpression kNamed(R"((?:update|into|from|join)\s+`?([^\s`(,;]+))",
                                         QRegularExpression::CaseInsensitiveOption);
  QStringList named;
  for (auto it = kNamed.globalMatch(sql); it.hasNext();) named << it.next().captured(1);
  QStringList words;
  for (const Held& h : kHeld)
    if (named.contains(QString::fromUtf8(h.table)) && !words.contains(QString::fromUtf8(h.words)))
      words << QString::fromUtf8(h.words);
  QString what = words.isEmpty() ? QStringLiteral("数据") : words.front();
  if (words.size() > 1) what += "（或" + words.mid(1).join("、") + "）";
  return "该" + what + "正被其他收银台使用，请稍后再试";
}

QString without_lock_wait(const QString& sql) { return "set statement innodb_lock_wait_timeout=0 for " + sql; }

bool Connection::reopen() {
  QString error;
  unsigned code = CR_SERVER_GONE_ERROR;
  MYSQL* m = connect_handle(params_, &error, &code);
  open_ = m != nullptr;
  if (!m) {
    set_error(code, error);
    return false;
  }
  mariadb().mysql_close(mysql_);
  mysql_ = m;
  after_connect();
  end_abandoned_session();
  run_reconnect_hook();
  return true;
}

namespace {
// When the server started, by its clock: the same for every statement of one run, whose uptime
// grows with the clock.
constexpr char kServerRun[] =
    "(select unix_timestamp()-VARIABLE_VALUE from information_schema.GLOBAL_STATUS where VARIABLE_NAME='UPTIME')";
// "set session …;" with the connection's time-outs for lock waits and idle transactions, as far
// as the server (by its version text) knows them; empty for none.
QByteArray session_settings(const ConnectParams& p, const QString& server_version) {
  QByteArrayList parts;
  if (p.lock_wait_timeout > 0) parts << "innodb_lock_wait_timeout=" + QByteArray::number(p.lock_wait_timeout);
  // MariaDB ends idle transactions from 10.3 on; other servers do not know the variable.
  static const QRegularExpression kMariadb(R"(^(\d+)\.(\d+)\..*MariaDB)");
  const QRegularExpressionMatch v = kMariadb.match(server_version);
  const bool ends_idle = v.hasMatch() && v.captured(1).toInt() * 100 + v.captured(2).toInt() >= 1003;
  if (p.idle_transaction_timeout > 0 && ends_idle)
    parts << "idle_transaction_timeout=" + QByteArray::number(p.idle_transaction_timeout);
  return parts.isEmpty() ? QByteArray() : "set session " + parts.join(',') + ";";
}

}  // namespace

void Connection::after_connect() {
  // Without the run, a lost session could not be told from another terminal's that took its id
  // after a restart, and would never be ended before a write is read back. Read with the lock's
  // claim: a new handle costs no round trip more.
  server_run_ = 0;
  young_run_ = 0;
  // The session's time-outs travel in the same packet.
  const QByteArray settings = session_settings(params_, QString::fromUtf8(mariadb().mysql_get_server_info(mysql_)));
  QByteArray sql = settings + "select " + kServerRun + " as run," + kServerRun + "<unix_timestamp() as past_first";
  if (!params_.alive_lock.isEmpty()) sql += "," + alive_lock_claim().toUtf8();
  statements_sent_ += settings.isEmpty() ? 1 : 2;
  ++round_trips_;
  if (mariadb().mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) return;
  if (!settings.isEmpty() && mariadb().mysql_next_result(mysql_) != 0) return;
  MYSQL_RES* r = mariadb().mysql_store_result(mysql_);
  if (!r) return;
  if (MYSQL_ROW row = mariadb().mysql_fetch_row(r); row && row[0] && row[1]) {
    // A run still in its first second could share that second with a run before it or after
    // it; it names the run only once this connection has seen it last past that second.
    const std::int64_t run = QByteArray(row[0]).toLongLong();
    if (QByteArray(row[1]) == "1") {
      server_run_ = run;
    } else {
      young_run_ = run;
      young_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
  }
  mariadb().mysql_free_result(r);
}

void Connection::run_reconnect_hook() {
  if (!on_reconnect_ || in_reconnect_hook_) return;
  // The hook's statements must not stand for the one being sent (its error, its outcome left
  // unknown), nor reconnect into it again.
  const unsigned code = last_errno_;
  const QString text = last_error_;
  const bool unknown = unknown_;
  const unsigned long lost = lost_session_;
  const std::int64_t lost_run = lost_run_;
  in_reconnect_hook_ = true;
  on_reconnect_(*this);
  in_reconnect_hook_ = false;
  set_error(code, text);
  unknown_ = unknown;
  lost_session_ = lost;
  lost_run_ = lost_run;
}

bool Connection::reconnect(const ConnectParams& params) {
  params_ = params;
  return reopen();
}

bool Connection::take_over(Connection& fresh) {
  if (in_transaction_ || fresh.in_transaction_) return false;
  std::swap(mysql_, fresh.mysql_);
  std::swap(open_, fresh.open_);
  // The old session may hold the terminal's lock: it ends now, and a later claim (the refresh
  // poller's) takes the lock once the server has let it go.
  if (fresh.mysql_) mariadb().mysql_close(fresh.mysql_);
  fresh.mysql_ = nullptr;
  fresh.open_ = false;
  // The terminal keeps its name: its reservations are made under it.
  const QString lock = params_.alive_lock;
  params_ = fresh.params_;
  if (!lock.isEmpty()) params_.alive_lock = lock;
  last_errno_ = 0;
  last_error_.clear();
  after_connect();
  end_abandoned_session();
  run_reconnect_hook();
  return true;
}

// An idle connection has nothing to read; readable means the server closed it (or sent the
// error it sends before closing), so nothing sent on it now would arrive.
bool Connection::peer_closed() const {
  const int fd = static_cast<int>(mariadb().mysql_get_socket(mysql_));
  if (fd < 0) return true;
  pollfd p{fd, static_cast<short>(POLLIN | POLLRDHUP), 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
}

// `leading` statements of the packet come before the one whose result the caller reads: their
// results are passed over here. *answered turns true once the server answered any of them.
bool Connection::send_once(const QByteArray& sql, int leading, bool* answered) {
  statement_ = sql;
  statements_sent_ += static_cast<std::uint64_t>(leading) + 1;
  ++round_trips_;
  const bool confirms_run = young_run_ != 0 && std::chrono::steady_clock::now() >= young_until_;
  if (mariadb().mysql_real_query(mysql_, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
    record_error();
    return false;
  }
  for (int i = 0; i < leading; ++i) {
    *answered = true;
    if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
    const int next = mariadb().mysql_next_result(mysql_);
    if (next > 0) {
      record_error();
      return false;
    }
    if (next < 0) {
      set_error(CR_UNKNOWN_ERROR, "the server answered fewer statements than were sent");
      return false;
    }
  }
  // Sent a second after the run was read and answered on the same connection: the run has
  // outlived its first second, so no other run can have started in it.
  if (confirms_run) {
    server_run_ = young_run_;
    young_run_ = 0;
  }
  last_errno_ = 0;
  last_error_.clear();
  return true;
}

bool Connection::send(const QByteArray& sql, bool repeatable) {
  unknown_ = false;
  if (refused_by_watch()) {
    // Statements of the transaction reached the server already: with its COMMIT or ROLLBACK
    // refused here it would stay open there, and the session's next statements would commit
    // it. Ended, the session rolls it back, so "not written" stays true.
    if (in_transaction_ && !begin_pending_) {
      abandon_session();
      end_session();
    }
    return false;
  }
  // The statement's waits (a reconnect's too) tell its notice; a reconnect hook's statements
  // inside it tell theirs and hand back.
  struct Sending {
    const std::function<void(bool)>* before = thread_waits.notice;
    explicit Sending(const std::function<void(bool)>& notice) {
      thread_waits.notice = &notice;
      thread_waits.timed_out = false;
    }
    ~Sending() { thread_waits.notice = before; }
  } sending(wait_notice_);
  // The hook's statements after a reconnect are its own: what waits for the transaction's next
  // statement waits on.
  const bool with_ahead = !in_reconnect_hook_ && (begin_pending_ || !ahead_.isEmpty());
  if (peer_closed()) {
    // Inside a transaction the statements before this one are lost with the connection; none
    // were sent while its beginning still waits.
    if (in_transaction_ && !(with_ahead && begin_pending_)) {
      abandon_session();
      set_error(CR_SERVER_GONE_ERROR, "与数据库服务器的连接已中断");
      return false;
    }
    if (!reopen()) return false;
  }
  const unsigned long session = mariadb().mysql_thread_id(mysql_);
  const std::int64_t run = server_run_;
  QByteArray packet;
  int leading = 0;
  if (with_ahead) {
    if (begin_pending_) packet = "START TRANSACTION;";
    packet += ahead_;
    leading = (begin_pending_ ? 1 : 0) + ahead_count_;
    begin_pending_ = false;
    ahead_.clear();
    ahead_count_ = 0;
  }
  bool answered = false;
  if (send_once(leading > 0 ? packet + sql : sql, leading, &answered)) return true;
  if (!is_connection_error(last_errno_)) return false;
  // A statement lost on its way back may have run: only a read is sent a second time.
  const bool never_arrived = last_errno_ == CR_SERVER_GONE_ERROR && !answered;
  // Inside a transaction only the COMMIT can leave something behind; the rest dies with it.
  if (!never_arrived && !repeatable && (!in_transaction_ || committing_)) {
    unknown_ = true;
    lost_session_ = session;
    lost_run_ = run;
  }
  // Unanswered within the read time-out: the server is stalled, not gone. The library calls it a
  // lost connection; the cashier is told what happened.
  if (thread_waits.timed_out) {
    last_error_ = QString::fromUtf8(kServerNotAnsweringError);
    if (server_lost_) server_lost_();
  }
  if (in_transaction_) {
    // The session may live on at the server with the transaction's rows locked; a lost COMMIT's
    // session is settled by resolve_unknown.
    if (!committing_) {
      abandoned_session_ = session;
      abandoned_run_ = run;
    }
    return false;
  }
  const unsigned code = last_errno_;
  const QString text = last_error_;
  // A server that has just left a statement unanswered is not waited for a second time here.
  if (refused_by_watch()) {
    set_error(code, text);
    return false;
  }
  if (!reopen()) return false;
  if (!repeatable && !never_arrived) {
    set_error(code, text);
    return false;
  }
  return send_once(sql, 0, &answered);
}

std::optional<QString> Connection::format(const QString& sql, const Values& values) {
  QString out;
  out.reserve(sql.size() + 16 * static_cast<qsizetype>(values.size()));
  size_t next = 0;
  QChar quote_char;  // null outside quoted text and quoted names
  for (qsizetype i = 0; i < sql.size(); ++i) {
    const QChar c = sql[i];
    if (!quote_char.isNull()) {
      out += c;
      if (c == '\\' && quote_char != '`' && i + 1 < sql.size()) out += sql[++i];
      else if (c == quote_char) quote_char = QChar();
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote_char = c;
      out += c;
      continue;
    }
    if (c != '?') {
      out += c;
      continue;
    }
    if (next >= values.size()) {
      set_error(0, QString("the statement has more marks than the %1 values given").arg(values.size()));
      return std::nullopt;
    }
    const Value& v = values[next++];
    switch (v.kind()) {
      case Value::Null: out += "NULL"; break;
      case Value::Integer: out += v.text(); break;
      case Value::Text:
      case Value::Like: out += quote(v.text()); break;
      case Value::Bytes: out += hex_literal(v.data()); break;
    }
  }
  if (next != values.size()) {
    set_error(0, QString("the statement has %1 marks for %2 values").arg(next).arg(values.size()));
    return std::nullopt;
  }
  return out;
}

bool Connection::run(const QString& sql, const Values& values) {
  unknown_ = false;
  const std::optional<QString> text = format(sql, values);
  if (!text) return false;
  if (!send(text->toUtf8(), false)) return false;
  affected_ = mariadb().mysql_affected_rows(mysql_);
  insert_id_ = mariadb().mysql_insert_id(mysql_);
  bool ok = true;
  // Drain every result (a script may hold several statements).
  for (;;) {
    if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
    else if (mariadb().mysql_field_count(mysql_) != 0) {
      record_error();
      ok = false;
    }
    const int next = mariadb().mysql_next_result(mysql_);
    if (next > 0) {
      record_error();
      return false;
    }
    if (next < 0) break;
  }
  return ok;
}

Outcome Connection::run_guarded(const QString& sql, const Values& values, std::uint64_t expected) {
  if (!run(sql, values)) return failure();
  return affected_ == expected ? Outcome::Done : Outcome::Refused;
}

namespace {
Result read_result(MYSQL_RES* res) {
  Result out;
  const unsigned n = mariadb().mysql_num_fields(res);
  MYSQL_FIELD* fields = mariadb().mysql_fetch_fields(res);
  auto index = std::make_shared<QHash<QString, int>>();
  for (unsigned i = 0; i < n; ++i) {
    const QString name = QString::fromUtf8(fields[i].name, fields[i].name_length);
    out.columns << name;
    if (!index->contains(name)) index->insert(name, static_cast<int>(i));
  }
  out.rows.reserve(static_cast<size_t>(mariadb().mysql_num_rows(res)));
  while (MYSQL_ROW row = mariadb().mysql_fetch_row(res)) {
    unsigned long* lengths = mariadb().mysql_fetch_lengths(res);
    std::vector<std::optional<QString>> values_of_row(n);
    for (unsigned i = 0; i < n; ++i)
      if (row[i]) values_of_row[i] = QString::fromUtf8(row[i], static_cast<qsizetype>(lengths[i]));
    out.rows.emplace_back(index, std::move(values_of_row));
  }
  return out;
}
}  // namespace

std::optional<Result> Connection::query(const QString& sql, const Values& values) {
  const std::optional<QString> text = format(sql, values);
  if (!text || !send(text->toUtf8(), true)) return std::nullopt;
  MYSQL_RES* res = mariadb().mysql_store_result(mysql_);
  affected_ = mariadb().mysql_affected_rows(mysql_);
  Result out;
  if (res) {
    out = read_result(res);
    mariadb().mysql_free_result(res);
  } else if (mariadb().mysql_field_count(mysql_) != 0) {
    record_error();
    return std::nullopt;
  }
  while (mariadb().mysql_next_result(mysql_) == 0) {
    if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
  }
  return out;
}

std::optional<std::vector<Connection::Step>> Connection::run_batch(const std::vector<Statement>& statements) {
  unknown_ = false;
  if (!in_transaction_) {
    set_error(CR_UNKNOWN_ERROR, "a batch of statements is sent only inside a transaction");
    return std::nullopt;
  }
  if (statements.empty()) return std::vector<Step>{};
  QByteArray packet;
  for (const auto& [sql, values] : statements) {
    const std::optional<QString> text = format(sql, values);
    if (!text) return std::nullopt;
    if (!packet.isEmpty()) packet += ';';
    packet += text->toUtf8();
  }
  if (!send(packet, false)) return std::nullopt;
  statements_sent_ += statements.size() - 1;
  std::vector<Step> steps(statements.size());
  for (size_t i = 0;; ++i) {
    MYSQL_RES* res = mariadb().mysql_store_result(mysql_);
    if (!res && mariadb().mysql_field_count(mysql_) != 0) {
      record_error();
      return std::nullopt;
    }
    steps[i].affected = affected_ = mariadb().mysql_affected_rows(mysql_);
    steps[i].insert_id = insert_id_ = mariadb().mysql_insert_id(mysql_);
    if (res) {
      steps[i].rows = read_result(res);
      mariadb().mysql_free_result(res);
    }
    const int next = mariadb().mysql_next_result(mysql_);
    if (next > 0) {
      record_error();
      return std::nullopt;
    }
    if (i + 1 == steps.size()) {
      if (next == 0) {
        set_error(CR_UNKNOWN_ERROR, "the server answered more statements than were sent");
        while (mariadb().mysql_next_result(mysql_) == 0)
          if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
        return std::nullopt;
      }
      return steps;
    }
    if (next < 0) {
      set_error(CR_UNKNOWN_ERROR, "the server answered fewer statements than were sent");
      return std::nullopt;
    }
  }
}

QStringView TextTable::view(int row, int column) const {
  if (row < 0 || column < 0 || column >= columns_ || row >= rows()) return {};
  const size_t at = static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column);
  const quint32 start = at == 0 ? 0 : ends_[at - 1];
  return QStringView(text_).mid(start, ends_[at] - start);
}

void TextTable::append(QStringView text) {
  text_.append(text);
  ends_.push_back(static_cast<quint32>(text_.size()));
}

void TextTable::append_utf8(const char* text, qsizetype length) {
  bool ascii = true;
  for (qsizetype i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) text_.append(QLatin1StringView(text, length));
  else text_.append(QString::fromUtf8(text, length));
  ends_.push_back(static_cast<quint32>(text_.size()));
}

bool Connection::read_columns(const QString& sql, const Values& values, const QStringList& columns,
                              const std::function<void(const char* const*, const unsigned long*)>& take) {
  const std::optional<QString> text = format(sql, values);
  if (!text || !send(text->toUtf8(), true)) return false;
  MYSQL_RES* res = mariadb().mysql_use_result(mysql_);
  if (!res) {
    if (mariadb().mysql_field_count(mysql_) != 0) {
      record_error();
      return false;
    }
    return true;
  }
  const unsigned n = mariadb().mysql_num_fields(res);
  MYSQL_FIELD* fields = mariadb().mysql_fetch_fields(res);
  std::vector<int> pick;  // result column of each wanted column, -1 when absent
  for (const QString& name : columns) {
    int found = -1;
    for (unsigned i = 0; i < n && found < 0; ++i)
      if (QString::fromUtf8(fields[i].name, fields[i].name_length) == name) found = static_cast<int>(i);
    if (found < 0 && !name.isEmpty()) warn_unknown_column(name);
    pick.push_back(found);
  }
  std::vector<const char*> texts(pick.size());
  std::vector<unsigned long> lengths(pick.size());
  while (MYSQL_ROW row = mariadb().mysql_fetch_row(res)) {
    const unsigned long* all = mariadb().mysql_fetch_lengths(res);
    for (size_t c = 0; c < pick.size(); ++c) {
      const int i = pick[c];
      texts[c] = i >= 0 ? row[i] : nullptr;
      lengths[c] = i >= 0 && row[i] ? all[i] : 0;
    }
    take(texts.data(), lengths.data());
  }
  // Rows read up to a failure are no result: a cut list must not pass for the whole one.
  const bool failed = mariadb().mysql_errno(mysql_) != 0;
  if (failed) record_error();
  mariadb().mysql_free_result(res);
  return !failed;
}

std::optional<std::vector<QStringList>> Connection::query_texts(const QString& sql, const Values& values,
                                                                const QStringList& columns) {
  std::vector<QStringList> rows;
  const qsizetype n = columns.size();
  const bool read = read_columns(sql, values, columns, [&](const char* const* texts, const unsigned long* lengths) {
    QStringList row;
    row.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
      row << (texts[c] ? QString::fromUtf8(texts[c], static_cast<qsizetype>(lengths[c])) : QString());
    rows.push_back(std::move(row));
  });
  if (!read) return std::nullopt;
  return rows;
}

std::optional<TextTable> Connection::query_table(const QString& sql, const Values& values, const QStringList& columns) {
  TextTable table(static_cast<int>(columns.size()));
  const qsizetype n = columns.size();
  const bool read = read_columns(sql, values, columns, [&](const char* const* texts, const unsigned long* lengths) {
    for (qsizetype c = 0; c < n; ++c) table.append_utf8(texts[c], static_cast<qsizetype>(lengths[c]));
  });
  if (!read) return std::nullopt;
  return table;
}

QString Connection::quote(const QString& text) const {
  const QByteArray in = text.toUtf8();
  QByteArray out(in.size() * 2 + 1, '\0');
  const unsigned long n =
      mariadb().mysql_real_escape_string(mysql_, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
  out.truncate(static_cast<qsizetype>(n));
  return "'" + QString::fromUtf8(out) + "'";
}

bool Connection::run_script(const QString& script) {
  if (refused_by_watch()) return false;
  if (peer_closed() && !in_transaction_ && !reopen()) return false;
  // The script is ours and holds no marks to fill.
  return send(script.toUtf8(), false) && [this] {
    for (;;) {
      if (MYSQL_RES* r = mariadb().mysql_store_result(mysql_)) mariadb().mysql_free_result(r);
      const int next = mariadb().mysql_next_result(mysql_);
      if (next > 0) {
        record_error();
        return false;
      }
      if (next < 0) return true;
    }
  }();
}

bool Connection::run_ahead(const QString& sql) {
  if (!in_transaction_ || in_reconnect_hook_) return run(sql);
  ahead_ += sql.toUtf8() + ';';
  ++ahead_count_;
  return true;
}

QString Connection::server_version() const { return QString::fromUtf8(mariadb().mysql_get_server_info(mysql_)); }

bool Connection::ping() {
  if (refused_by_watch()) return false;
  if (peer_closed() && !in_transaction_ && !reopen()) return false;
  if (mariadb().mysql_ping(mysql_) == 0) return true;
  record_error();
  return false;
}

Transaction::Transaction(Connection& c) : conn_(c) {
  begun_ = true;
  conn_.in_transaction_ = true;
  conn_.begin_pending_ = true;
  conn_.unknown_ = false;
}

Transaction::~Transaction() {
  if (begun_ && !done_) {
    if (conn_.begin_pending_) {
      // Nothing of it reached the server.
      conn_.begin_pending_ = false;
    } else {
      // The error that ended the transaction stays the connection's last one: callers read it
      // after the rollback, and a conflict there means the whole transaction may run again.
      const unsigned code = conn_.last_errno_;
      const QString text = conn_.last_error_;
      const bool unknown = conn_.unknown_;
      conn_.ahead_.clear();
      conn_.ahead_count_ = 0;
      conn_.run("ROLLBACK");
      conn_.set_error(code, text);
      conn_.unknown_ = unknown;
      // A lost COMMIT's session is resolve_unknown's to settle: one still running it is waited for.
      if (unknown) {
        conn_.abandoned_session_ = 0;
        conn_.abandoned_run_ = 0;
      }
    }
    conn_.ahead_.clear();
    conn_.ahead_count_ = 0;
    conn_.in_transaction_ = false;
  }
}

bool Transaction::commit() {
  if (!begun_ || done_) return false;
  if (conn_.begin_pending_ && conn_.ahead_.isEmpty()) {
    // Nothing was sent: there is nothing to commit.
    conn_.begin_pending_ = false;
    conn_.in_transaction_ = false;
    done_ = true;
    return true;
  }
  conn_.committing_ = true;
  done_ = conn_.run("COMMIT");
  conn_.committing_ = false;
  if (done_) conn_.in_transaction_ = false;
  return done_;
}

namespace {
constexpr int kLostSessionPollMs = 50;
}  // namespace

Outcome resolve_unknown(Connection& conn, const Witness& witness) {
  const unsigned code = conn.last_errno_;
  const QString text = conn.last_error_;
  const unsigned long lost = conn.lost_session_;
  const std::int64_t lost_run = conn.lost_run_;
  // For the server to come back, or for a COMMIT it still runs.
  const int wait_ms = static_cast<int>(conn.params_.read_back_timeout) * 1000;
  const auto settle = [&](Outcome o) {
    conn.set_error(code, text);
    conn.unknown_ = o == Outcome::Unknown;
    conn.lost_session_ = conn.unknown_ ? lost : 0;
    conn.lost_run_ = conn.unknown_ ? lost_run : 0;
    return o;
  };
  // The server may not have seen the connection die yet, and a hop between us (a NAT, a proxy)
  // may still hold the COMMIT and hand it on later: a read-back while the lost session lives
  // could report a write that is about to appear as missing. So the session must be gone first.
  // A session with its id in the server's run it was opened in is that session: an idle one is
  // ended (its open transaction rolls back, and a COMMIT still on its way finds it gone), one
  // that runs is waited for. In another run the id may be another terminal's; ours went with the
  // run, and its open transaction with it.
  const auto begun = std::chrono::steady_clock::now();
  for (;;) {
    const std::optional<Result> now = conn.query(
        QString("select %1 as run,(select COMMAND from information_schema.PROCESSLIST where ID=? and "
                "ID<>CONNECTION_ID()) as command")
            .arg(kServerRun),
        {static_cast<long long>(lost)});
    // A server known not to answer is not waited for on the thread that asks.
    if (!now && conn.refused_by_watch()) return settle(Outcome::Unknown);
    if (now) {
      const QString command = now->first("command");
      const std::int64_t run = now->first("run").toLongLong();
      if (command.isEmpty()) break;                       // gone
      if (lost_run != 0 && run != 0 && run != lost_run) break;  // the server restarted since
      if (lost_run != 0 && run == lost_run && command == "Sleep") conn.run("kill ?", {static_cast<long long>(lost)});
      // Otherwise it runs a statement (or is being ended), or whose it is cannot be told: wait.
    }
    if (std::chrono::steady_clock::now() - begun >= std::chrono::milliseconds(wait_ms)) return settle(Outcome::Unknown);
    ::poll(nullptr, 0, kLostSessionPollMs);
  }
  const std::optional<bool> seen = witness(conn);
  if (!seen) return settle(Outcome::Unknown);
  return settle(*seen ? Outcome::Done : Outcome::Failed);
}

Witness row_inserted(const QString& table, std::uint64_t id, const QString& also, const Values& values) {
  return [=](Connection& conn) -> std::optional<bool> {
    Values all{static_cast<long long>(id)};
    all.insert(all.end(), values.begin(), values.end());
    const std::optional<Result> r =
        conn.query("select 1 from `" + table + "` where id=?" + (also.isEmpty() ? QString() : " and " + also), all);
    if (!r) return std::nullopt;
    return !r->empty();
  };
}

}  // namespace db
