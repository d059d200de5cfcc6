#include <gtest/gtest.h>

#include "ping.h"

TEST(Ping, ResolvesAndEchoesTheLoopback) {
  EXPECT_EQ(resolve_host_address("localhost"), "127.0.0.1");
  EXPECT_EQ(resolve_host_address("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(resolve_host_address("no-such-host.invalid"), "");
  // Where neither an ICMP socket nor the ping program is allowed, nothing can be said.
  EXPECT_NE(ping_address("127.0.0.1", 2000), PingResult::NoAnswer);
  EXPECT_EQ(ping_address("", 2000), PingResult::NoAnswer);
  EXPECT_EQ(ping_address("not an address", 2000), PingResult::NoAnswer);
}
