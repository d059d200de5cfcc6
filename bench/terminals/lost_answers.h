#pragma once
#include <QString>

#include <map>
#include <vector>

#include "load_shop.h"

class CommitForwarder;

// Lost COMMITs among the faults of the load run, and the checks that every outcome the
// terminals were told is the one the database holds.
namespace load {

// The faults in the order they come: kills, stalls and lost COMMITs taking turns.
std::vector<QString> fault_plan(int kills, int stalls, int lost);
inline const QString kLostCommitFault = QStringLiteral("lost COMMIT");
inline const QString kLostAnswerFault = QStringLiteral("lost answer");

// Loses the next COMMIT a terminal sends (turn "lost COMMIT") or the server's answer to it
// (turn "lost answer"); false when no COMMIT came within a while.
bool lose_a_commit(CommitForwarder& forwarder, const QString& turn);

// Every outcome known after recovery (the ones left unknown named), and the settled bills equal
// to the collects the terminals counted as done.
std::vector<InvariantResult> check_outcomes(db::Connection& conn, const DoneCounts& done,
                                            const std::map<QString, std::int64_t>& unknown);

}  // namespace load
