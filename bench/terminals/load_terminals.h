#pragma once
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include "load_shop.h"

class PrivateServer;

// K terminals, each a thread with its own connection, racing over the shared tables through the
// same widget-free writes the windows call; optionally the server is killed and restarted, or
// stalled, or a COMMIT (or its answer) is lost on the way or held past the read time-out, while
// they run.
namespace load {

struct LoadOptions {
  int terminals = 4;
  int operations = 400;  // in all, shared out among the terminals
  int kills = 0;
  int stalls = 0;
  unsigned seed = 1;
  int latency_ms = 0;  // held back each way between the terminals and the server
  int lost_commits = 0;  // COMMITs lost on the way, or their answers on the way back, taking turns
  int stock_switches = 0;  // the shop's stock setting switched off, on, off... while they run
  // COMMITs held past the read time-out by a hop that reaches the server from a port of its own
  // (as a NAT or a proxy does), then handed on.
  int held_commits = 0;
  int dropped_paths = 0;  // a terminal's path dies mid-order, back after the server's idle time-out
  bool watch_locks = false;  // sample lock waits and count conflicts by statement
};

struct TerminalFigures {
  std::int64_t operations = 0, done = 0, refused = 0, failed = 0;
  double seconds = 0;
  double longest_wait_ms = 0;
  std::vector<float> operation_ms;  // each operation's time, in order
  QStringList operation_what;       // and what it was
};

struct FaultFigures {
  QString kind;  // "kill", "stall", "lost COMMIT", "lost answer", "held COMMIT", "dropped path" or "stock setting switched"
  double server_back_ms = 0;  // until the server answered again (kill: restart)
  double recovered_ms = 0;    // from the fault until every terminal had done an operation again
  bool invariants_held = true;
  int serials_held = 0;       // kill: terminals holding a serial not opened yet at the kill
};

struct LoadReport {
  std::vector<TerminalFigures> terminals;
  std::map<QString, std::int64_t> refusals;  // cause -> count
  std::map<QString, std::int64_t> failures;
  std::map<QString, std::int64_t> done;      // operation -> count done
  std::map<QString, std::int64_t> unknown;   // operation -> outcomes left unknown
  std::vector<FaultFigures> faults;
  std::vector<InvariantResult> invariants;   // at the end
  std::vector<InvariantResult> outcome_checks;  // at the end: outcomes told against the books
  QStringList pause_faults;                  // invariants broken at a pause
  QStringList faults_not_made;               // asked for, and why each was not made
  std::int64_t recovered_during_run = 0;     // abandoned lines given back after hand-overs
  std::int64_t abandoned_at_end = 0;         // abandoned lines when the terminals had gone
  std::int64_t recovered_at_end = 0;         // of those, given back as the next start does
  double seconds = 0;                        // the run from the first operation to the last
  QString locks;                             // the lock watch's report, when watched
  // All operations of the terminals per second of the run.
  double operations_per_second() const;
  bool all_held() const;
  bool every_fault_made() const { return faults_not_made.isEmpty(); }
  QString text() const;
};

// A new database of the server with the shipped schema, brought up to date, and the shop in it.
bool create_shop_database(PrivateServer& server, const QString& database, const ShopShape& shape, Shop* shop,
                          QString* error);

// Runs the terminals on `database` of the server, which holds `shop`.
LoadReport run_load(PrivateServer& server, const QString& database, const Shop& shop, const LoadOptions& options);

}  // namespace load
