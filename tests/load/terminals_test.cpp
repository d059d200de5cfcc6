#include <gtest/gtest.h>

#include "load_terminals.h"
#include "lost_answers.h"
#include "private_server.h"
#include "stock_switches.h"

namespace {

// A short load on a server of the test's own: the same run as bench_terminals, small enough for
// every build.
class TerminalsLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(load::create_shop_database(server, "shop", {}, &shop, &error)) << error.toStdString();
  }
  load::LoadReport run(int terminals, int operations, int kills, int stalls, int lost_commits = 0, int held_commits = 0) {
    load::LoadOptions options;
    options.held_commits = held_commits;
    options.terminals = terminals;
    options.operations = operations;
    options.kills = kills;
    options.stalls = stalls;
    options.lost_commits = lost_commits;
    return load::run_load(server, "shop", shop, options);
  }
  static std::int64_t count(const std::map<QString, std::int64_t>& m, const QString& key) {
    const auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
  }
  PrivateServer server;
  load::Shop shop;
};

TEST_F(TerminalsLoadTest, RacingTerminalsKeepEveryInvariant) {
  const load::LoadReport report = run(4, 400, 0, 0);
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  EXPECT_EQ(report.invariants.size(), 9u);
  // Every kind of operation got through, and the races were really run.
  for (const char* what : {"open a table", "collect after the meal", "collect paying first", "clear a table",
                           "change table", "hand over the shift", "order goods", "exit an unopened order",
                           "leave an order window open", "recalculate a window left open"})
    EXPECT_GT(count(report.done, what), 0) << what << "\n" << report.text().toStdString();
  std::int64_t refused = 0;
  for (const auto& [cause, n] : report.refusals) refused += n;
  EXPECT_GT(refused, 0);
  // With the server up, only a transaction that lost a conflict three times in a row may fail.
  for (const auto& [cause, n] : report.failures)
    EXPECT_TRUE(cause.endsWith(": deadlock") || cause.endsWith(": auto-increment lock conflict")) << cause.toStdString();
}

TEST_F(TerminalsLoadTest, KilledAndStalledServerLeavesNothingHalfWritten) {
  const load::LoadReport report = run(4, 600, 1, 1);
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  ASSERT_EQ(report.faults.size(), 2u) << report.text().toStdString();
  for (const load::FaultFigures& f : report.faults) {
    EXPECT_TRUE(f.invariants_held) << f.kind.toStdString();
    // Every terminal found its way back by itself.
    EXPECT_LT(f.recovered_ms, 60000) << f.kind.toStdString();
  }
  std::int64_t failed = 0, done = 0;
  for (const auto& [cause, n] : report.failures) failed += n;
  for (const auto& [what, n] : report.done) done += n;
  EXPECT_GT(failed, 0) << "the faults reached no terminal\n" << report.text().toStdString();
  EXPECT_GT(done, 300);
}

TEST_F(TerminalsLoadTest, LostCommitsAndAnswersAreToldAsTheBooksHoldThem) {
  const load::LoadReport report = run(4, 600, 0, 0, 4);
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  ASSERT_EQ(report.faults.size(), 4u) << report.text().toStdString();
  EXPECT_EQ(report.faults[0].kind, load::kLostAnswerFault);
  EXPECT_EQ(report.faults[1].kind, load::kLostCommitFault);
  EXPECT_TRUE(report.unknown.empty()) << report.text().toStdString();
  ASSERT_EQ(report.outcome_checks.size(), 2u);
  for (const load::InvariantResult& r : report.outcome_checks) EXPECT_TRUE(r.held) << r.name.toStdString();
}

// The setting switched off, on and off again while orders are taken, taken back, left and
// recovered: the stock check counts what each line took, and holds.
TEST_F(TerminalsLoadTest, StockSettingSwitchedDuringTheRunGivesBackOnlyWhatLinesTook) {
  load::LoadOptions options;
  options.terminals = 4;
  options.operations = 600;
  options.stock_switches = 3;
  const load::LoadReport report = load::run_load(server, "shop", shop, options);
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  ASSERT_EQ(report.faults.size(), 3u) << report.text().toStdString();
  for (const load::FaultFigures& f : report.faults) EXPECT_EQ(f.kind, load::kStockSwitchFault);
  auto conn = db::Connection::open(server.params("shop"));
  ASSERT_NE(conn, nullptr);
  const auto kinds = conn->query("select count(distinct 出库) as n from 酒水账单");
  ASSERT_TRUE(kinds.has_value());
  EXPECT_EQ(kinds->first("n"), "2") << "lines both with and without stock taken stay on bills";
}

// A hop that reaches the server from a port of its own holds a terminal's COMMIT past the read
// time-out and hands it on late: each terminal is told what the books end up holding.
TEST_F(TerminalsLoadTest, CommitsHeldByAHopAreToldAsTheBooksEndUp) {
  const load::LoadReport report = run(4, 600, 0, 0, 0, 1);
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  ASSERT_EQ(report.faults.size(), 1u) << report.text().toStdString();
  EXPECT_EQ(report.faults[0].kind, load::kHeldCommitFault);
  EXPECT_TRUE(report.unknown.empty()) << report.text().toStdString();
}

// Every kind of fault asked for in a run too short for them to come one after another by
// themselves: the terminals wait at each fault's point until it is made, and none is left out.
TEST_F(TerminalsLoadTest, EveryFaultAskedForIsMadeEvenInAShortRun) {
  load::LoadOptions options;
  options.terminals = 4;
  options.operations = 200;
  options.kills = 1;
  options.stalls = 1;
  options.lost_commits = 2;
  options.held_commits = 1;
  options.stock_switches = 2;
  const load::LoadReport report = load::run_load(server, "shop", shop, options);
  EXPECT_TRUE(report.every_fault_made()) << report.text().toStdString();
  EXPECT_TRUE(report.all_held()) << report.text().toStdString();
  ASSERT_EQ(report.faults.size(), 7u) << report.text().toStdString();
  std::map<QString, int> kinds;
  for (const load::FaultFigures& f : report.faults) ++kinds[f.kind];
  EXPECT_EQ(kinds, (std::map<QString, int>{{"kill", 1},
                                           {"stall", 1},
                                           {load::kLostAnswerFault, 1},
                                           {load::kLostCommitFault, 1},
                                           {load::kHeldCommitFault, 1},
                                           {load::kStockSwitchFault, 2}}));
}

}  // namespace
