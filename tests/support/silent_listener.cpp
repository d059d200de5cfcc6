/*
 * Runs an accept loop on a loopback socket in its own thread, keeping each accepted socket open
 * and unread until destruction.
 */
#include "silent_listener.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "loopback_socket.h"

SilentListener::SilentListener() {
  unsigned port = 0;
  listen_fd_ = listen_on_loopback(&port);
  port_ = static_cast<int>(port);
  if (listen_fd_ < 0) throw std::runtime_error("silent listener: no socket");
  thread_ = std::thread([this] {
    while (!stop_) {
      pollfd p{listen_fd_, POLLIN, 0};
      // The 20 ms poll timeout lets the loop see stop_ soon after the destructor sets it.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      clients_.push_back(client);
      ++accepted_;
    }
  });
}

SilentListener::~SilentListener() {
  stop_ = true;
  thread_.join();
  // clients_ is written only by the thread, so it is read here after the join.
  for (int fd : clients_) ::close(fd);
  ::close(listen_fd_);
}
