/*
 * Sets a CommitForwarder to make one fault between a terminal and the server, then waits until a
 * loss is counted or 30 seconds pass before disarming it. A fault can be a lost COMMIT, a lost
 * answer, a held COMMIT, or a path dropped at an order-line insert. Callers learn whether the
 * fault was made. After the run, held COMMITs can be awaited until handed on, and outcomes are
 * checked against the books.
 */
#include "lost_answers.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "commit_forwarder.h"

namespace load {

namespace {

// An order line is written only inside the order's transaction, after its stock (and table)
// were locked. The path stays down, new connections cut too, until the server's idle time-out
// has ended that transaction and a second more.
bool drop_a_path(CommitForwarder& forwarder) {
  // The loss count is taken before arming, so any rise afterwards shows this arm caused the loss.
  const int before = forwarder.losses();
  forwarder.arm(CommitForwarder::Loss::PathDropped, "insert into 酒水账单", true);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // This polls every 2 ms for up to 30 seconds; if no matching statement passes in that time, the
  // fault is not made.
  while (forwarder.losses() == before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  forwarder.disarm();
  const bool dropped = forwarder.losses() > before;
  // The wait happens only after a real drop; admit then lets connections through again.
  if (dropped) std::this_thread::sleep_for(std::chrono::seconds(db::ConnectParams{}.idle_transaction_timeout + 1));
  forwarder.admit();
  return dropped;
}

}  // namespace

bool lose_a_commit(CommitForwarder& forwarder, const QString& turn, int hold_ms) {
  if (turn == kDroppedPathFault) return drop_a_path(forwarder);
  const int before = forwarder.losses();
  // A lost answer and a held COMMIT have their own modes; any other turn loses the COMMIT before
  // it reaches the server.
  forwarder.arm(turn == kLostAnswerFault   ? CommitForwarder::Loss::AnswerAfterServer
                : turn == kHeldCommitFault ? CommitForwarder::Loss::HeldThenForwarded
                                           : CommitForwarder::Loss::StatementBeforeServer,
                "COMMIT", false, hold_ms);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (forwarder.losses() == before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  forwarder.disarm();
  return forwarder.losses() > before;
}

bool wait_for_held_commits(const CommitForwarder& forwarder, int held) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // This polls every 5 ms for up to 60 seconds.
  while (forwarder.handed_on() < held && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return forwarder.handed_on() >= held;
}

std::vector<InvariantResult> check_outcomes(db::Connection& conn, const DoneCounts& done,
                                            const std::map<QString, std::int64_t>& unknown) {
  InvariantResult known{"every outcome is known after recovery (none left for the cashier to check)"};
  // Every entry becomes a fault, even with a count of zero, so this check holds only when the map
  // is empty.
  for (const auto& [what, n] : unknown) known.faults << QString("%1: %2 unknown").arg(what).arg(n);
  known.held = known.faults.isEmpty();
  InvariantResult settled{"the settled bills are the collects the terminals counted as done"};
  const auto n = conn.query("select count(*) as n from 账单 where 结算='1'");
  // A failed read breaks the check. Otherwise the counts must match exactly, so 12 settled bills
  // against 11 collects breaks it.
  if (!n) {
    settled.held = false;
    settled.faults << "read failed: " + conn.last_error();
  } else if (n->first("n").toLongLong() != done.bills_settled) {
    settled.held = false;
    settled.faults << QString("%1 settled bills, %2 collects done").arg(n->first("n")).arg(done.bills_settled);
  }
  return {known, settled};
}

}  // namespace load
