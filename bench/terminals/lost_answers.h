#pragma once
#include <QString>

#include <map>
#include <vector>

#include "load_shop.h"

class CommitForwarder;

// Lost COMMITs among the faults of the load run, and the checks that every outcome the
// terminals were told is the one the database holds.
namespace load {

inline const QString kLostCommitFault = QStringLiteral("lost COMMIT");
inline const QString kLostAnswerFault = QStringLiteral("lost answer");
inline const QString kHeldCommitFault = QStringLiteral("held COMMIT");
// A terminal's path dies in the middle of an order (its packets swallowed both ways, nothing
// closed), and comes back after the server's idle time-out has ended the transaction it left.
inline const QString kDroppedPathFault = QStringLiteral("dropped path");

// Loses the next COMMIT a terminal sends (turn "lost COMMIT") or the server's answer to it
// (turn "lost answer"), or holds it `hold_ms` and hands it on late (turn "held COMMIT"), or
// drops the path of the next terminal that writes an order line (turn "dropped path"); false
// when no such statement came within a while.
bool lose_a_commit(CommitForwarder& forwarder, const QString& turn, int hold_ms = 0);
// Waits until the forwarder has handed on `held` held COMMITs in all; false when it did not
// within a while.
bool wait_for_held_commits(const CommitForwarder& forwarder, int held);

// Every outcome known after recovery (the ones left unknown named), and the settled bills equal
// to the collects the terminals counted as done.
std::vector<InvariantResult> check_outcomes(db::Connection& conn, const DoneCounts& done,
                                            const std::map<QString, std::int64_t>& unknown);

}  // namespace load
