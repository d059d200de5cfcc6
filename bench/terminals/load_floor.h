#pragma once
#include <QString>

#include "core/database/db.h"

// The floor the terminals' figures are read against: what the server does for K connections each
// running bare transactions of four statements (a read by key, an update by key, an insert and
// the commit) on rows of their own, as fast as they can.
namespace load {

// Operations per second of all connections together; 0 when the floor could not be set up.
double floor_operations_per_second(const db::ConnectParams& params, int connections, int operations);

}  // namespace load
