#pragma once
#include <QByteArray>

// Stand-ins for host resolution and the ICMP echo of the Windows helper library.

// The first IPv4 address of the host name as dotted text; empty when it cannot be resolved.
QByteArray resolve_host_address(const QByteArray& host);

enum class PingResult {
  Answered,
  NoAnswer,    // an echo was sent and nothing came back in time
  CannotSend,  // neither an unprivileged ICMP socket nor the ping program is available
};

// One echo request to a dotted IPv4 address: over an unprivileged ICMP datagram socket when the
// system allows one, else through the `ping` program. Blocks for at most about timeout_ms; safe
// on a worker thread.
PingResult ping_address(const QByteArray& address, int timeout_ms);

// The same echo through the `ping` program only (the way taken where no ICMP socket is allowed).
PingResult ping_with_program(const QByteArray& address, int timeout_ms);
