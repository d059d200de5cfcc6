#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/database/connect_params.h"
#include "core/state/refresh_poller.h"
#include "loopback_socket.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// A TCP port on 127.0.0.1 that listens (the kernel completes every connection) and never
// answers, or, once closed, refuses every connection.
class Listener {
 public:
  Listener() {
    fd_ = listen_on_loopback(&port_);
    if (fd_ < 0) ADD_FAILURE() << "no listening socket";
  }
  ~Listener() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  db::ConnectParams params() const {
    db::ConnectParams p = database_params("127.0.0.1");
    p.port = port_;
    return p;
  }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

}  // namespace

TEST(RefreshPoller, ReconnectAttemptsBackOffWhileTheServerStaysAway) {
  Listener nobody;
  nobody.close();  // refused at once: every attempt fails immediately
  int failures = 0;
  RefreshPoller poller([p = nobody.params()] { return p; }, [&](PollReport& r) {
    EXPECT_FALSE(r.marker.has_value());
    EXPECT_EQ(r.fresh, nullptr);
    ++failures;
  });
  // The tick asks ten times a second for four seconds; the attempts wait 1 s, 2 s, 4 s...
  for (int i = 0; i < 40; ++i) {
    poller.request();
    QTest::qWait(100);
  }
  EXPECT_GE(failures, 2);
  EXPECT_LE(failures, 4) << "reconnects once a request would have made about 40";
  EXPECT_TRUE(poller.server_unwell());
}

TEST(RefreshPoller, ItsEndNeverWaitsForAServerThatDoesNotAnswer) {
  Listener mute;
  bool reported = false;
  QElapsedTimer clock;
  {
    auto poller = std::make_unique<RefreshPoller>([p = mute.params()] { return p; },
                                                  [&](PollReport&) { reported = true; });
    const std::uint64_t ticket = poller->request();
    EXPECT_EQ(ticket, 1u);
    // Asking again while the poll hangs neither blocks nor queues a poll per request.
    clock.start();
    for (int i = 0; i < 5; ++i) poller->request();
    EXPECT_LT(clock.elapsed(), 1000) << "the poll hangs for the connect time-out, the requests do not";
    EXPECT_TRUE(QTest::qWaitFor([&] { return poller->server_unwell(); }, 5000)) << "a poll held up counts as unwell";
    EXPECT_FALSE(reported);
    const int before = RefreshPoller::threads_running();
    clock.restart();
    poller.reset();
    EXPECT_LT(clock.elapsed(), 500);
    // Its connect was cut short and its thread joined: nothing of it runs past its end.
    EXPECT_EQ(RefreshPoller::threads_running(), before - 1);
  }
  QTest::qWait(static_cast<int>(mute.params().connect_timeout) * 1000 + 1000);
  EXPECT_FALSE(reported);
}

TEST(RefreshPoller, TakesBackTheTerminalsLockWhenTheSessionHoldingItEnded) {
  TestDatabase database;
  db::ConnectParams params = database.params();
  params.alive_lock = "buffetpos poller test " + QString::number(QDateTime::currentMSecsSinceEpoch());
  auto program = db::Connection::open(params);
  ASSERT_NE(program, nullptr);
  auto observer = database.connect();
  const QString holder = first_value(*program, "select connection_id()");
  ASSERT_EQ(first_value(*observer, "select is_used_lock(?)", {params.alive_lock}), holder);
  int reports = 0;
  RefreshPoller poller([params] { return params; }, [&](PollReport&) { ++reports; });
  poller.request();
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 1; }, 5000)) << "the poller has its own session now";
  // The program's session ends (a reconnect closed it, or the server dropped it): no session of
  // this terminal holds the lock, and other terminals would take its orders for a dead one's.
  ASSERT_TRUE(observer->run("kill ?", {holder.toLongLong()}));
  const auto held_again = [&] {
    poller.request();
    const QString now = first_value(*observer, "select is_used_lock(?)", {params.alive_lock});
    return !now.isEmpty() && now != holder;
  };
  EXPECT_TRUE(QTest::qWaitFor(held_again, 5000));
}
