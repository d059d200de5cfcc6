#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace load {

// A TCP forwarder on 127.0.0.1 that holds every byte back for a while in each direction: the
// terminals see a server on another machine, without touching the loopback device that other
// programs of this machine share.
class LatencyProxy {
 public:
  LatencyProxy(unsigned target_port, int delay_ms);  // throws std::runtime_error
  ~LatencyProxy();
  LatencyProxy(const LatencyProxy&) = delete;
  LatencyProxy& operator=(const LatencyProxy&) = delete;
  unsigned port() const { return port_; }
  // What the clients sent so far: commands (each one round trip: a query packet, a ping...) and
  // the SQL statements in their query packets (several can share one).
  std::uint64_t commands() const { return commands_; }
  std::uint64_t statements() const { return statements_; }

 private:
  void accept_loop();
  void pump(int from, int to, bool from_client);
  // Counts the whole client packets at the front of `bytes` and drops them.
  void count_packets(std::string& bytes);
  unsigned target_port_;
  int delay_ms_;
  int listener_ = -1;
  unsigned port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> commands_{0};
  std::atomic<std::uint64_t> statements_{0};
  std::mutex threads_mutex_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace load
