/*
 * Serves in-memory files over HTTP on a loopback port: the constructor binds and starts a thread
 * that accepts one connection at a time, reads its request head, records it and answers by the
 * path's configured mode before closing. The setters and readers share files_, behaviours_ and
 * requests_ with that thread under mutex_; stopping_ is the thread's only signal, checked every 20
 * ms. Connections are served in turn, so a stalled one holds back later requests until its client
 * leaves.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

bool send_all(int fd, const QByteArray& data) {
  qsizetype sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL keeps a client that already hung up from raising SIGPIPE; partial sends resume
    // from the byte reached.
    const ssize_t n = ::send(fd, data.constData() + sent, static_cast<size_t>(data.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

QByteArray answer(int status, const QByteArray& reason, const QList<QByteArray>& headers, const QByteArray& body,
                  qsizetype announced_length = -1) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
  for (const QByteArray& h : headers) out += h + "\r\n";
  // announced_length lets a reply promise more bytes than its body carries; Connection: close
  // tells the client to expect one reply per connection.
  out += "Content-Length: " + QByteArray::number(announced_length < 0 ? body.size() : announced_length) + "\r\n";
  out += "Connection: close\r\n\r\n";
  return out + body;
}

}  // namespace

QByteArray TestHttpServer::Request::header(const QByteArray& name) const {
  // Header names compare without case; the first match wins and an absent header gives an empty
  // array.
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

TestHttpServer::TestHttpServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // The zeroed address leaves port 0, so the kernel picks one and getsockname reports it.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { run(); });
}

TestHttpServer::~TestHttpServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

QString TestHttpServer::url(const QByteArray& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromUtf8(path));
}

void TestHttpServer::serve(const QByteArray& path, const QByteArray& body) {
  std::lock_guard lock(mutex_);
  files_[path] = body;
}

void TestHttpServer::set_mode(const QByteArray& path, Mode mode, int from) {
  std::lock_guard lock(mutex_);
  behaviours_[path] = {mode, from};
}

std::vector<TestHttpServer::Request> TestHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<TestHttpServer::Request> TestHttpServer::requests_for(const QByteArray& path) const {
  std::vector<Request> out;
  for (const Request& r : requests())
    if (r.path == path) out.push_back(r);
  return out;
}

void TestHttpServer::run() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    handle(client);
    ::close(client);
  }
}

void TestHttpServer::handle(int client) {
  // The request head, read until its blank line.
  QByteArray head;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Reading stops at the blank line, after 5 seconds, or on stopping; a closed or failing
  // connection gets no answer.
  while (!head.contains("\r\n\r\n") && std::chrono::steady_clock::now() < deadline && !stopping_) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, n);
  }
  const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
  if (lines.isEmpty()) return;
  Request request;
  const QList<QByteArray> first = lines[0].trimmed().split(' ');
  // The path is the request line's second word, e.g. "GET /a.bin HTTP/1.1" gives /a.bin; trimming
  // each line strips the carriage return left by splitting on newline.
  request.path = first.size() > 1 ? first[1] : QByteArray();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (const qsizetype colon = line.indexOf(':'); colon > 0)
      request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }

  QByteArray file;
  bool found = false;
  Mode mode = Mode::Normal;
  {
    std::lock_guard lock(mutex_);
    int earlier = 0;
    // Requests are numbered per path before this one is added, so the first is 0. With set_mode(p,
    // NotFound, 1) the first request to p is served normally and each later one gets 404; a path
    // with no behaviour stays Normal.
    for (const Request& r : requests_) earlier += r.path == request.path;
    requests_.push_back(request);
    found = files_.contains(request.path);
    file = files_.value(request.path);
    const Behaviour b = behaviours_.value(request.path);
    if (earlier >= b.from) mode = b.mode;
  }

  if (mode == Mode::Stall) {
    // Holds the connection until the client gives up or the server stops.
    while (!stopping_) {
      pollfd p{client, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char c;
        // Bytes from the client are read and dropped; a recv of 0 or less means it closed.
        if (::recv(client, &c, 1, 0) <= 0) return;
      }
    }
    return;
  }
  // An unserved path gets 404 before any other mode is looked at, even ServerError.
  if (!found || mode == Mode::NotFound) {
    send_all(client, answer(404, "Not Found", {"Content-Type: text/plain"}, "no such file"));
    return;
  }
  if (mode == Mode::ServerError) {
    send_all(client, answer(500, "Internal Server Error", {"Content-Type: text/plain"}, file));
    return;
  }
  const QByteArray range = request.header("Range");
  if (mode == Mode::IgnoreRange || !range.startsWith("bytes=")) {
    send_all(client, answer(200, "OK", {"Content-Type: application/octet-stream"}, file));
    return;
  }
  const QList<QByteArray> bounds = range.mid(6).split('-');
  const qint64 size = file.size();
  qint64 first_byte = bounds.value(0).toLongLong();
  // E.g. a 250-byte file asked for "bytes=100-" or "bytes=100-999" gives bytes 100 to 249: the
  // last byte is clamped to the file's end.
  const qint64 last_byte = std::min(bounds.value(1).isEmpty() ? size - 1 : bounds.value(1).toLongLong(), size - 1);
  if (first_byte >= size) {
    send_all(client, answer(416, "Requested Range Not Satisfiable",
                            {"Content-Range: bytes */" + QByteArray::number(size)}, "out of range"));
    return;
  }
  // The shift comes after the 416 check, and the Content-Range below reports the shifted start.
  if (mode == Mode::ShiftedRange) ++first_byte;
  const QByteArray body = file.mid(first_byte, last_byte - first_byte + 1);
  QList<QByteArray> headers = {"Content-Type: application/octet-stream"};
  if (mode != Mode::DropContentRange)
    headers << "Content-Range: bytes " + QByteArray::number(first_byte) + "-" + QByteArray::number(last_byte) + "/" +
                   QByteArray::number(size);
  if (mode == Mode::CutShort) {
    // Content-Length announces the full range while only its first half is sent, e.g. 150
    // announced and 75 sent before the close.
    send_all(client, answer(206, "Partial Content", headers, body.left(body.size() / 2), body.size()));
    return;
  }
  send_all(client, answer(206, "Partial Content", headers, body));
}
