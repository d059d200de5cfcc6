/*
 * Measures a baseline throughput: makes two scratch tables, gives each connection a row of its
 * own, runs each connection's share on a thread as transactions that read, update and log that
 * row, then drops the tables.
 */
#include "load_floor.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace load {

double floor_operations_per_second(const db::ConnectParams& params, int connections, int operations) {
  auto setup = db::Connection::open(params);
  if (!setup || !setup->run("drop table if exists bench_floor, bench_floor_log") ||
      !setup->run("create table bench_floor (id int primary key, n int not null) engine=InnoDB") ||
      !setup->run("create table bench_floor_log (id bigint auto_increment primary key, k int, v varchar(50)) "
                  "engine=InnoDB"))
    return 0;
  for (int k = 0; k < connections; ++k)
    if (!setup->run("insert into bench_floor values (?, 0)", {k})) return 0;
  std::vector<std::unique_ptr<db::Connection>> conns;
  for (int k = 0; k < connections; ++k) {
    conns.push_back(db::Connection::open(params));
    if (!conns.back()) return 0;
  }
  // At least one each; 1000 over 3 gives 333 each, and the rate counts 999.
  const int each = std::max(1, operations / connections);
  std::atomic<bool> ok{true};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int k = 0; k < connections; ++k)
    threads.emplace_back([&, k] {
      db::Connection& c = *conns[static_cast<size_t>(k)];
      for (int i = 0; i < each; ++i) {
        db::Transaction t(c);
        if (!t.ok() || !c.query("select n from bench_floor where id=?", {k}) ||
            !c.run("update bench_floor set n=n+1 where id=?", {k}) ||
            !c.run("insert into bench_floor_log (k,v) values (?, 'x')", {k}) || !t.commit())
          ok = false;
      }
    });
  for (std::thread& t : threads) t.join();
  // Timed from before the threads start to after all joined, so starting them counts too.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  setup->run("drop table if exists bench_floor, bench_floor_log");
  // A failed step in any thread makes the result 0.
  return ok && seconds > 0 ? static_cast<double>(each) * connections / seconds : 0;
}

}  // namespace load
