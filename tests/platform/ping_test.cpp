#include <gtest/gtest.h>

#include "ping.h"
#include "test_helpers.h"

TEST(Ping, ResolvesAndEchoesTheLoopback) {
  EXPECT_EQ(resolve_host_address("localhost"), "127.0.0.1");
  EXPECT_EQ(resolve_host_address("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(resolve_host_address(kUnresolvableHost.toLatin1()), "");
  // The set-up script installs the ping program, so some way of sending an echo always exists.
  EXPECT_EQ(ping_address("127.0.0.1", 2000), PingResult::Answered);
  EXPECT_EQ(ping_address("", 2000), PingResult::NoAnswer);
  EXPECT_EQ(ping_address("not an address", 2000), PingResult::NoAnswer);
}

// The way taken where the system allows no unprivileged ICMP socket, tried on its own.
TEST(Ping, TheProgramAnswersAndItsAbsenceIsToldApart) {
  EXPECT_EQ(ping_with_program("127.0.0.1", 2000), PingResult::Answered);
  EnvOverride path("PATH", "/nonexistent");
  EXPECT_EQ(ping_with_program("127.0.0.1", 2000), PingResult::CannotSend);
}
