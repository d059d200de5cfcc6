/*
 * Interleaves stock setting switch faults into a fault plan.
 */
#include "stock_switches.h"

#include <algorithm>

namespace load {

std::vector<QString> with_stock_switches(const std::vector<QString>& plan, int switches) {
  std::vector<QString> out;
  // A plan {a, b} with 3 switches gives a, S, b, S, S.
  const size_t turns = std::max(plan.size(), static_cast<size_t>(std::max(0, switches)));
  for (size_t turn = 0; turn < turns; ++turn) {
    if (turn < plan.size()) out.push_back(plan[turn]);
    if (turn < static_cast<size_t>(switches)) out.push_back(kStockSwitchFault);
  }
  return out;
}

}  // namespace load
