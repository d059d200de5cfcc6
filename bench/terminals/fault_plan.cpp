/*
 * Interleaves the asked-for faults kind by kind into one ordered plan; each entry points into
 * `kinds`, which must outlive it.
 */
#include "fault_plan.h"

#include <algorithm>

namespace load {

std::vector<PlannedFault> fault_plan(const std::vector<FaultKind>& kinds) {
  int turns = 0;
  for (const FaultKind& k : kinds) turns = std::max(turns, k.count);
  std::vector<PlannedFault> plan;
  for (int turn = 0; turn < turns; ++turn)
    for (const FaultKind& k : kinds)
      if (turn < k.count && !k.turns.isEmpty()) plan.push_back({&k, k.turns[turn % k.turns.size()]});
  return plan;
}

}  // namespace load
