#include "commit_forwarder.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "loopback_socket.h"

namespace {

constexpr char kQueryCommand = 0x03;  // COM_QUERY: the statement text follows
constexpr int kAnswerWaitMs = 30000;

// The length of the first whole packet of `buffer` (header included), 0 while it is incomplete.
qsizetype whole_packet(const QByteArray& buffer) {
  if (buffer.size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(buffer.constData());
  const qsizetype length = 4 + (b[0] | (b[1] << 8) | (b[2] << 16));
  return buffer.size() >= length ? length : 0;
}

}  // namespace

CommitForwarder::CommitForwarder(unsigned server_port) : server_port_(server_port) {
  listener_ = listen_on_loopback(&port_);
  if (listener_ < 0) throw std::runtime_error("commit forwarder: no listening socket");
  acceptor_ = std::thread([this] { accept_loop(); });
}

CommitForwarder::~CommitForwarder() {
  stop_ = true;
  acceptor_.join();
  // Joined outside the lock: a forwarding thread may still need it to end.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
  ::close(listener_);
}

void CommitForwarder::arm(Loss loss, const QByteArray& statement, bool then_refuse, int hold_ms) {
  std::lock_guard lock(mutex_);
  armed_ = true;
  loss_ = loss;
  statement_ = statement.trimmed().toUpper();
  then_refuse_ = then_refuse;
  hold_ms_ = hold_ms;
}

void CommitForwarder::disarm() {
  std::lock_guard lock(mutex_);
  armed_ = false;
}

void CommitForwarder::admit() { refusing_ = false; }

std::chrono::steady_clock::time_point CommitForwarder::lost_at() const {
  std::lock_guard lock(mutex_);
  return lost_at_;
}

bool CommitForwarder::take_armed(const QByteArray& packet, Loss* loss, int* hold_ms) {
  if (packet.size() < 5 || packet[4] != kQueryCommand) return false;
  std::lock_guard lock(mutex_);
  if (!armed_) return false;
  // Several statements can share a packet (a transaction's beginning with its first statement, the
  // change counter with the COMMIT): any of them may be the one armed for.
  bool found = false;
  for (const QByteArray& part : packet.mid(5).split(';'))
    found = found || part.trimmed().left(statement_.size()).toUpper().startsWith(statement_);
  if (!found) return false;
  armed_ = false;
  *loss = loss_;
  *hold_ms = hold_ms_;
  // Set before the cut: the client's reconnect must already find the server out of reach.
  if (then_refuse_) refusing_ = true;
  return true;
}

void CommitForwarder::accept_loop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = accept_on_loopback(listener_);
    if (client < 0) continue;
    if (refusing_) {
      ::close(client);
      continue;
    }
    const int server = connect_to_loopback(server_port_);
    if (server < 0) {
      ::close(client);
      continue;
    }
    std::lock_guard lock(mutex_);
    threads_.emplace_back([this, client, server] { forward(client, server); });
  }
}

// The server's bytes pass as they come; the client's pass packet by packet, so that the armed
// statement is seen whole before any of it reaches the server.
void CommitForwarder::forward(int client, int server) {
  QByteArray pending;
  bool open = true;
  while (open && !stop_) {
    pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    char buffer[16384];
    if (p[1].revents) {
      const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
      open = n > 0 && send_all(client, buffer, static_cast<size_t>(n));
    }
    if (!open || !p[0].revents) continue;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    pending.append(buffer, n);
    while (open) {
      const qsizetype length = whole_packet(pending);
      if (length == 0) break;
      const QByteArray packet = pending.left(length);
      pending.remove(0, length);
      Loss loss;
      int hold_ms = 0;
      if (!take_armed(packet, &loss, &hold_ms)) {
        open = send_all(server, packet.constData(), static_cast<size_t>(packet.size()));
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        lost_at_ = std::chrono::steady_clock::now();
      }
      ++losses_;
      if (loss == Loss::PathDropped) {
        // Nothing more passes, and nobody learns that the path is gone.
        while (!stop_) ::poll(nullptr, 0, 20);
        open = false;
        break;
      }
      const bool held = loss == Loss::HeldThenForwarded;
      if (held) {
        // Nothing is read from either side meanwhile: the client gives up and closes its end,
        // while the server's session stays as it was, waiting.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(hold_ms);
        while (!stop_ && std::chrono::steady_clock::now() < until) ::poll(nullptr, 0, 20);
      }
      if ((held || loss == Loss::AnswerAfterServer) && !stop_ &&
          send_all(server, packet.constData(), static_cast<size_t>(packet.size()))) {
        // The server has run it once its answer is back; that answer never reaches the client.
        pollfd answer{server, POLLIN, 0};
        if (::poll(&answer, 1, kAnswerWaitMs) > 0) (void)::recv(server, buffer, sizeof buffer, 0);
      }
      if (held) ++handed_on_;
      open = false;
    }
  }
  ::shutdown(client, SHUT_RDWR);
  ::shutdown(server, SHUT_RDWR);
  ::close(client);
  ::close(server);
}
