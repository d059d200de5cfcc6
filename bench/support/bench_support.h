#pragma once
#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

class PrivateServer;

// What every benchmark shares: a server of its own unless BUFFETPOS_DB_PORT names one, medians,
// and the process's memory.
namespace bench {

// Starts a private MariaDB server for the run when BUFFETPOS_DB_PORT is not set, and points
// BUFFETPOS_DB_PORT at it; the server stops when this goes. Throws when it cannot start.
class ServerForRun {
 public:
  ServerForRun();
  ~ServerForRun();
  ServerForRun(const ServerForRun&) = delete;
  ServerForRun& operator=(const ServerForRun&) = delete;
  bool own() const { return server_ != nullptr; }

 private:
  std::unique_ptr<PrivateServer> server_;
};

template <typename T>
T median(std::vector<T> v) {
  if (v.empty()) return T();
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long status_kib(const char* key);
inline double rss_mib() { return status_kib("VmRSS:") / 1024.0; }
// Bytes handed out by malloc and not yet freed.
std::size_t heap_in_use();
inline double heap_mib() { return heap_in_use() / 1048576.0; }

}  // namespace bench
