#pragma once
#include <cstddef>

// Plain TCP on 127.0.0.1 for the forwarders that stand between the program and the server.

// A listening socket on a free port (written to *port), or -1.
int listen_on_loopback(unsigned* port);
// A connected socket to the port, without Nagle's delay, or -1.
int connect_to_loopback(unsigned port);
// Accepts one waiting connection, without Nagle's delay, or -1.
int accept_on_loopback(int listener);
// Writes every byte (never raising SIGPIPE); false once the peer is gone.
bool send_all(int fd, const char* data, size_t size);
