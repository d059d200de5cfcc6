/*
 * Checks whether an IPv4 address answers an ICMP echo. It first tries a datagram ICMP socket, and
 * where that socket cannot be created it runs the ping program. Both paths wait in short slices,
 * so a thread's network stop ends them early. Each path reports -1, 0 or 1, which the public
 * functions map onto PingResult. resolve_host_address turns a host name into the dotted text these
 * functions take.
 */
#include "ping.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "network_stop.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// The longest single wait: a stop of the thread (network_stop.h) is seen within it.
constexpr int kStopSliceMs = 50;

// -1: no datagram ICMP socket here; 0: no answer in time; 1: answered.
int ping_by_datagram_socket(const in_addr& target, int timeout_ms) {
  // Failing to create the socket returns -1, which makes ping_address fall back to the program.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (fd < 0) return -1;
  icmphdr request{};
  request.type = ICMP_ECHO;
  request.un.echo.sequence = htons(1);  // the kernel sets the identifier and the checksum
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr = target;
  int result = 0;
  // A failed send counts as no answer rather than as a missing socket, so the program is not
  // tried.
  if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0) {
    ::close(fd);
    return 0;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline && !network_stop_requested()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // Each poll waits at most kStopSliceMs: with 180 ms left it waits 50, 50, 50, then 30,
    // checking the stop in between.
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, kStopSliceMs)));
    // A poll error ends the wait with no answer.
    if (ready < 0) break;
    if (ready == 0) continue;
    icmphdr reply{};
    // A short read or a packet of another type is skipped, and waiting goes on until the deadline.
    if (::recv(fd, &reply, sizeof reply, 0) >= static_cast<ssize_t>(sizeof reply) && reply.type == ICMP_ECHOREPLY) {
      result = 1;
      break;
    }
  }
  ::close(fd);
  return result;
}

// -1: the program cannot be started; 0: no answer; 1: answered.
int ping_by_program(const QByteArray& address, int timeout_ms) {
  // Rounds up to whole seconds with a floor of one: 1500 ms gives 2, 200 ms gives 1, and 0 gives
  // 1.
  const QByteArray wait_seconds = QByteArray::number(qMax(1, (timeout_ms + 999) / 1000));
  const char* argv[] = {"ping", "-n", "-q", "-c", "1", "-W", wait_seconds.constData(), address.constData(), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // The program's output and errors are discarded.
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "ping", &files, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return -1;
  // The program keeps its own time-out; this one only guards against a ping that never ends.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms + 2000);
  int status = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // A failed waitpid counts as no answer.
    if (done < 0) return 0;
    if (Clock::now() > deadline || network_stop_requested()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A program ended by a signal counts as no answer.
  if (!WIFEXITED(status)) return 0;
  // Exit status 0: answered, 1: no answer; anything else means it could not send.
  if (WEXITSTATUS(status) == 0) return 1;
  return WEXITSTATUS(status) == 1 ? 0 : -1;
}

}  // namespace

QByteArray resolve_host_address(const QByteArray& host) {
  if (host.isEmpty()) return {};
  addrinfo hints{};
  // Only IPv4 is asked for, since the ping functions take IPv4 text; the first address found is
  // used.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A name that cannot be resolved gives empty text, which the ping functions treat as no answer.
  if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0 || !found) return {};
  char text[INET_ADDRSTRLEN] = {};
  const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
  ::freeaddrinfo(found);
  return QByteArray(text);
}

PingResult ping_address(const QByteArray& address, int timeout_ms) {
  in_addr target{};
  // Empty or non-IPv4 text is NoAnswer, not CannotSend.
  if (address.isEmpty() || ::inet_pton(AF_INET, address.constData(), &target) != 1) return PingResult::NoAnswer;
  int answered = ping_by_datagram_socket(target, timeout_ms);
  // Without a datagram ICMP socket, the result comes from the ping program, including CannotSend
  // when it cannot be started.
  if (answered < 0) return ping_with_program(address, timeout_ms);
  return answered ? PingResult::Answered : PingResult::NoAnswer;
}

PingResult ping_with_program(const QByteArray& address, int timeout_ms) {
  in_addr target{};
  if (address.isEmpty() || ::inet_pton(AF_INET, address.constData(), &target) != 1) return PingResult::NoAnswer;
  const int answered = ping_by_program(address, timeout_ms);
  if (answered < 0) return PingResult::CannotSend;
  return answered ? PingResult::Answered : PingResult::NoAnswer;
}
