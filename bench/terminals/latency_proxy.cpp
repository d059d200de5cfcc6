/*
 * Forwards loopback TCP connections to a target port, holding every chunk back a fixed delay in
 * each direction. A listening thread polls for clients, connects each to the target and starts a
 * thread per pair, which pumps client to server while one more thread pumps server to client. The
 * client direction also reads packet headers to count commands and statements into shared atomics.
 * Setting stop_ ends every loop within about 100 ms, and the destructor joins all threads before
 * closing the listener.
 */
#include "latency_proxy.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>

#include "loopback_socket.h"

namespace load {

using Clock = std::chrono::steady_clock;

LatencyProxy::LatencyProxy(unsigned target_port, int delay_ms) : target_port_(target_port), delay_ms_(delay_ms) {
  listener_ = listen_on_loopback(&port_);
  if (listener_ < 0) throw std::runtime_error("latency proxy: no listening socket");
  // Started only once the listener exists, since accept_loop reads listener_.
  acceptor_ = std::thread([this] { accept_loop(); });
}

LatencyProxy::~LatencyProxy() {
  stop_ = true;
  // Joined before the mutex is taken, so threads_ cannot grow while it is walked.
  acceptor_.join();
  std::lock_guard lock(threads_mutex_);
  for (std::thread& t : threads_) t.join();
  ::close(listener_);
}

void LatencyProxy::accept_loop() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 100 ms timeout lets the loop see stop_ when no client comes.
    if (::poll(&p, 1, 100) <= 0) continue;
    const int client = accept_on_loopback(listener_);
    if (client < 0) continue;
    const int server = connect_to_loopback(target_port_);
    // Without a target connection the client is dropped at once.
    if (server < 0) {
      ::close(client);
      continue;
    }
    std::lock_guard lock(threads_mutex_);
    threads_.emplace_back([this, client, server] {
      // The pair thread closes both sockets only after both directions ended.
      std::thread back([this, client, server] { pump(server, client, false); });
      pump(client, server, true);
      back.join();
      ::close(client);
      ::close(server);
    });
  }
}

// Bytes read from `from` are written to `to` once they are delay_ms old; when either side ends,
// both are shut, as a broken network link would be.
void LatencyProxy::count_packets(std::string& bytes) {
  size_t at = 0;
  // Each packet is a 3-byte little-endian length, a sequence byte and the payload: bytes 05 00 00
  // 00 and five payload bytes are one packet of nine.
  while (bytes.size() - at >= 4) {
    const size_t length = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                          static_cast<size_t>(static_cast<unsigned char>(bytes[at + 2])) << 16;
    // A packet not yet whole stays in `bytes` for the next call.
    if (bytes.size() - at < 4 + length) break;
    // A packet numbered 0 begins a command; the handshake's answers are numbered on.
    constexpr char kQuery = 3;
    if (bytes[at + 3] == 0 && length > 0) {
      ++commands_;
      if (bytes[at + 4] == kQuery) {
        // Statements of our own, joined by ";" (no text of ours holds one).
        std::uint64_t n = 1;
        // The query's last byte is skipped, so a trailing ";" adds no statement: "a;b" and "a;b;"
        // both count 2.
        for (size_t i = at + 5; i + 1 < at + 4 + length; ++i) n += bytes[i] == ';';
        statements_ += n;
      }
    }
    at += 4 + length;
  }
  bytes.erase(0, at);
}

void LatencyProxy::pump(int from, int to, bool from_client) {
  std::deque<std::pair<Clock::time_point, std::string>> held;
  std::string unread;  // the client's bytes of a packet not yet whole
  bool open = true;
  // After the source closes, the loop runs on until the held bytes are sent.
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
      else {
        // All chunks get the same delay, so the deque stays ordered by due time.
        held.emplace_back(Clock::now() + std::chrono::milliseconds(delay_ms_), std::string(buffer, static_cast<size_t>(n)));
        if (from_client) {
          unread += held.back().second;
          count_packets(unread);
        }
      }
    } else if (!open) {
      // Source closed: sleep until the next chunk is due instead of polling.
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    while (!held.empty() && held.front().first <= Clock::now()) {
      if (!send_all(to, held.front().second.data(), held.front().second.size())) {
        // A failed write drops everything held and ends this direction.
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
