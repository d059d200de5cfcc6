#include "latency_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

namespace load {

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(unsigned port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

bool write_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LatencyProxy::LatencyProxy(unsigned target_port, int delay_ms) : target_port_(target_port), delay_ms_(delay_ms) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = loopback(0);
  socklen_t len = sizeof a;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("latency proxy: no listening socket");
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

LatencyProxy::~LatencyProxy() {
  stop_ = true;
  acceptor_.join();
  std::lock_guard lock(threads_mutex_);
  for (std::thread& t : threads_) t.join();
  ::close(listener_);
}

void LatencyProxy::accept_loop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(target_port_);
    if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(client);
      if (server >= 0) ::close(server);
      continue;
    }
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::lock_guard lock(threads_mutex_);
    threads_.emplace_back([this, client, server] {
      std::thread back([this, client, server] { pump(server, client); });
      pump(client, server);
      back.join();
      ::close(client);
      ::close(server);
    });
  }
}

// Bytes read from `from` are written to `to` once they are delay_ms old; when either side ends,
// both are shut, as a broken network link would be.
void LatencyProxy::pump(int from, int to) {
  std::deque<std::pair<Clock::time_point, std::string>> held;
  bool open = true;
  while (!stop_ && (open || !held.empty())) {
    int wait = 100;
    if (!held.empty())
      wait = static_cast<int>(std::max<long long>(
          0, std::chrono::duration_cast<std::chrono::milliseconds>(held.front().first - Clock::now()).count()));
    pollfd p{from, POLLIN, 0};
    if (open && ::poll(&p, 1, wait) > 0) {
      char buffer[16384];
      const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
      if (n <= 0) open = false;
      else held.emplace_back(Clock::now() + std::chrono::milliseconds(delay_ms_), std::string(buffer, static_cast<size_t>(n)));
    } else if (!open) {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    while (!held.empty() && held.front().first <= Clock::now()) {
      if (!write_all(to, held.front().second)) {
        held.clear();
        open = false;
        break;
      }
      held.pop_front();
    }
  }
  ::shutdown(to, SHUT_RDWR);
  ::shutdown(from, SHUT_RDWR);
}

}  // namespace load
