#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>

#include "core/state/owned_threads.h"
#include "http_session.h"
#include "silent_listener.h"
#include "smtp_client.h"

namespace {

constexpr int kLongWaitMs = 60000;

bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < timeout_ms) QThread::msleep(5);
  return done();
}

// The network calls a worker makes, each left waiting on a server that accepts and never answers,
// with a time-out far beyond any stop.
struct NetworkCall {
  const char* name;
  std::function<QString(int port)> call;  // what it ended with
};

const NetworkCall kCalls[] = {
    {"HTTP GET",
     [](int port) {
       const HttpAnswer answer =
           http_get(QStringLiteral("http://127.0.0.1:%1/x").arg(port), kLongWaitMs, 4096, false);
       return answer.end == HttpAnswer::End::Aborted ? QStringLiteral("aborted") : answer.error;
     }},
    {"SMTP login", [](int port) {
       SmtpAccount account;
       account.host = QStringLiteral("127.0.0.1");
       account.port = port;
       account.timeout_ms = kLongWaitMs;
       return smtp_check_login(account);
     }}};

TEST(OwnedThreads, AnOwnersEndCutsTheNetworkWaitOfItsThreadShort) {
  for (const NetworkCall& c : kCalls) {
    SCOPED_TRACE(c.name);
    const SilentListener server;
    const int before = owned_threads_running();
    auto outcome = std::make_shared<QString>();
    const auto thread = start_owned_thread([port = server.port(), outcome, &c](const WorkerStop&) {
      *outcome = c.call(port);
    });
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(wait_until([&] { return server.accepted() > 0; })) << "the call never reached the server";
    end_owned_thread(thread);
    // Joined, not left behind: the call returned within the bound, far inside its own time-out.
    EXPECT_EQ(owned_threads_running(), before);
    EXPECT_FALSE(outcome->isEmpty()) << "a stopped call is no success";
  }
}

TEST(OwnedThreads, TheProgramsEndStopsEveryThreadAndNeverWaitsPastItsBound) {
  const SilentListener server;
  const int before = owned_threads_running();
  // Two threads at a server that never answers, and one in a call nothing can cut short.
  std::atomic<int> returned{0};
  for (int i = 0; i < 2; ++i)
    ASSERT_NE(start_owned_thread([port = server.port(), &returned](const WorkerStop&) {
                kCalls[0].call(port);
                ++returned;
              }),
              nullptr);
  auto gate = std::make_shared<std::promise<void>>();
  auto stuck_result = std::make_shared<std::atomic<bool>>(false);
  ASSERT_NE(start_owned_thread([opened = gate->get_future().share(), stuck_result](const WorkerStop& stop) {
              opened.wait();
              // It sees the stop once it gets back; what it holds is its own.
              *stuck_result = stop.requested();
            }),
            nullptr);
  ASSERT_TRUE(wait_until([&] { return server.accepted() == 2; }));
  QElapsedTimer clock;
  clock.start();
  end_owned_threads();
  // The threads are stopped side by side: one bound, not one per thread, and far inside the
  // requests' own time-outs.
  EXPECT_LT(clock.elapsed(), 4 * WorkerStop::kStopWait.count());
  EXPECT_EQ(returned.load(), 2);
  EXPECT_EQ(owned_threads_running(), before + 1) << "the stuck thread is left to end on its own";

  gate->set_value();
  EXPECT_TRUE(wait_until([&] { return owned_threads_running() == before; }));
  EXPECT_TRUE(stuck_result->load());
  // Ending again finds nothing left to wait for.
  clock.restart();
  end_owned_threads();
  EXPECT_LT(clock.elapsed(), WorkerStop::kStopWait.count());
}

}  // namespace
