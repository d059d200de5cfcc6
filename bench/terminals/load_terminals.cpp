/*
 * Runs simulated cashier terminals against a private database server, makes faults along the way,
 * and checks the shop's invariants after each fault and at the end. run_load starts one thread per
 * Terminal, each with its own connection and seeded random stream. All terminals share one Shared
 * holding the serial clock, the pause gate, the progress counter and the tallies kept under
 * counts_mutex. The calling thread waits for each fault's due point in overall progress, makes the
 * fault, waits until every terminal works again, then checks invariants against a copy of the
 * tallies. After the threads join, abandoned lines are counted and recovered and the final checks
 * run; LoadReport::text formats the outcome.
 */
#include "load_terminals.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <random>
#include <thread>

#include "backoffice/stores/ledger_totals.h"
#include "backoffice/stores/points_exchange_store.h"
#include "backoffice/stores/shift_handover.h"
#include "commit_forwarder.h"
#include "core/database/schema_upgrade.h"
#include "fault_plan.h"
#include "frontdesk/stores/change_table.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/clear_table.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/second_pay.h"
#include "latency_proxy.h"
#include "load_locks.h"
#include "lost_answers.h"
#include "paid_bill_load.h"
#include "pause_gate.h"
#include "private_server.h"
#include "stock_switches.h"
#include "test_db.h"

namespace load {

namespace {

using Clock = std::chrono::steady_clock;

// Fractional milliseconds on the steady clock, so wall-clock changes do not bend the figures.
double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// What the failure of a statement was, by the server's (or the client's) error number.
QString failure_cause(unsigned code, const QString& text) {
  // Maps the error number to one cause, so failures of one kind sum under one tally key.
  switch (code) {
    case 1213: return "deadlock";
    case 1205: return "lock wait time-out";
    case 1467: return "auto-increment lock conflict";
    case 2002:
    case 2003: return "server unreachable";
    case 2006:
    case 2013: return "connection lost";
    // No error number: the given text stands as the cause, cut to 80 characters.
    case 0: return text.isEmpty() ? QString("no error text") : text.left(80);
    default:
      // Any other number db::is_connection_error accepts folds into connection lost; the rest keep
      // their number.
      return db::is_connection_error(code) ? QString("connection lost") : QString("server error %1").arg(code);
  }
}

// State shared by every Terminal and the fault loop. The atomics are used without a lock; the maps
// and counts are touched only under counts_mutex until every thread has joined, after which
// run_load reads them directly.
struct Shared {
  const Shop& shop;
  PrivateServer& server;
  QString database;
  PauseGate gate;
  // Operations finished by all terminals together; the fault loop compares it against each fault's
  // due point.
  std::atomic<std::int64_t> progress{0};
  // The kill fault waits briefly for this to rise above 0, so a restart lands while a serial is
  // held.
  std::atomic<int> holding{0};  // terminals holding a reserved serial not opened yet
  // Serials are seconds of the clock, one bill per second at most; the run makes dozens a second,
  // so it reads the time of a new order from a clock of its own that moves on one second per
  // serial. On the wall clock every later serial would have to step over all those made ahead of
  // the time, a cost that grows with the run and that no shop's day has.
  const QDateTime clock_start = QDateTime::currentDateTime();
  std::atomic<std::int64_t> serials_made{0};
  // fetch_add gives every call its own number, so no two callers get the same second: the n-th
  // serial asked for is clock_start plus n seconds.
  QDateTime next_serial_time() { return clock_start.addSecs(serials_made.fetch_add(1)); }
  std::mutex counts_mutex;
  DoneCounts counts;
  // Refusals are keyed by cause, failures by what and cause, done and unknown by what.
  std::map<QString, std::int64_t> refusals, failures, done, unknown;
  std::int64_t recovered_lines = 0;  // given back by the recoveries during the run
  // Per terminal, since the run began; -1 before its first.
  std::vector<std::atomic<std::int64_t>> last_done_ms;
  // Zero point for last_done_ms and for the fault times handed to the gate.
  Clock::time_point begun = Clock::now();
  // Table id to name, filled by run_load before any terminal starts and only read after that; a
  // move carries its target's name from here.
  QHash<std::int64_t, QString> table_names;
  unsigned proxy_port = 0;  // the terminals' way to the server when latency is simulated
  // The stock setting as the terminals' windows last read it; the server's row is switched first.
  std::atomic<bool> keep_stock{true};
  // last_done_ms is sized once here because std::atomic cannot be moved, so the vector can never
  // grow; -1 marks a terminal that has done nothing yet.
  explicit Shared(const Shop& s, PrivateServer& srv, int terminals)
      : shop(s), server(srv), last_done_ms(static_cast<size_t>(terminals)) {
    for (auto& t : last_done_ms) t = -1;
  }
};

// Which pair of DoneCounts an outcome moves. Other moves none: orders, moves, take-backs, reads
// and window operations are not counted by the database checks.
enum class Kind { Open, Settle, Second, Clear, Redeem, Handover, Other };

// One cashier. It draws operations from its own seeded stream, runs each through the store
// functions on its own connection, and records every outcome both in Shared and in its own
// TerminalFigures.
class Terminal {
 public:
  // Terminals 0 and 1 share the first cashier name, 2 and 3 the second, and so on, so two
  // terminals read the open shift under the same name.
  Terminal(Shared& shared, int index, int operations, unsigned seed)
      : s_(shared), index_(index), operations_(operations), random_(seed),
        operator_name_(QString("收银员%1").arg(index / 2 + 1)) {}

  // Each of the operations_ turns first stops at the gate, reconnects if no connection is held,
  // runs one operation, and records its time and outcome. A turn counts in progress whatever its
  // outcome.
  TerminalFigures run() {
    TerminalFigures f;
    db::ConnectParams params = s_.server.params(s_.database);
    // Only the port is swapped, so with a proxy or forwarder in place every statement passes
    // through it.
    if (s_.proxy_port) params.port = s_.proxy_port;
    connect(params);
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < operations_; ++i) {
      s_.gate.at_operation(s_.progress.load(), s_.last_done_ms[static_cast<size_t>(index_)].load());
      const Clock::time_point t = Clock::now();
      if (!conn_) connect(params);
      // A connection that could not be opened makes a failed turn under the cause server
      // unreachable, and the next turn tries again.
      if (!conn_) {
        failed(Kind::Other, "connect", failure_cause(2003, {}));
      } else {
        one_operation();
      }
      // Timing starts after the gate, so a pause for a fault check is not counted as a wait.
      f.longest_wait_ms = std::max(f.longest_wait_ms, ms_since(t));
      f.operation_ms.push_back(static_cast<float>(ms_since(t)));
      f.operation_what.push_back(what_);
      ++f.operations;
      s_.progress.fetch_add(1);
      // A short sleep after a failure keeps the loop from spinning while the server is down.
      if (last_ == Last::Failed) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      (last_ == Last::Done ? f.done : last_ == Last::Refused ? f.refused : f.failed) += 1;
      // Only a done or refused turn shows the server answered. An unknown outcome sets
      // Last::Failed too, so it does not count. wait_for_recovery reads this value.
      if (last_ != Last::Failed) s_.last_done_ms[static_cast<size_t>(index_)] = static_cast<std::int64_t>(ms_since(s_.begun));
    }
    f.seconds = ms_since(start) / 1000.0;
    s_.gate.leave();
    return f;
  }

 private:
  // Each terminal's connection watches the server's runs, as the program's does.
  void connect(const db::ConnectParams& params) {
    // A failed open leaves conn_ null, which run checks before the next operation.
    conn_ = db::Connection::open(params);
    if (conn_) watch_server_runs(*conn_);
  }
  enum class Last { Done, Refused, Failed };

  // Uniform over 0 to n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  // chance(4) is true for rolls 0 to 3, four in a hundred.
  bool chance(int percent) { return pick(100) < percent; }
  // Uniform in whole cents: amount(30, 300) lies between 3000 and 30000 cents.
  QString amount(int low_yuan, int high_yuan) {
    return Money::from_cents(std::uniform_int_distribution<std::int64_t>(low_yuan * 100LL, high_yuan * 100LL)(random_))
        .to_text();
  }

  // The count of the database's checks that an operation of this kind done (or left unknown) moves.
  std::int64_t* counter(Kind kind, bool unknown) {
    // Hands out pointers into Shared::counts, so callers must hold counts_mutex while they use
    // them.
    DoneCounts& c = s_.counts;
    switch (kind) {
      case Kind::Open: return unknown ? &c.open_unknown : &c.bills_opened;
      case Kind::Settle: return unknown ? &c.settle_unknown : &c.bills_settled;
      case Kind::Second: return unknown ? &c.second_unknown : &c.second_payments;
      case Kind::Clear: return unknown ? &c.clear_unknown : &c.tables_cleared;
      case Kind::Redeem: return unknown ? &c.redeem_unknown : &c.redemptions;
      case Kind::Handover: return unknown ? &c.handover_unknown : &c.handovers;
      // Other has no count; done and unknown check the pointer before using it.
      case Kind::Other: return nullptr;
    }
    return nullptr;
  }
  void done(Kind kind, const QString& what) {
    last_ = Last::Done;
    what_ = what;
    std::lock_guard lock(s_.counts_mutex);
    ++s_.done[what];
    if (std::int64_t* n = counter(kind, false)) ++*n;
  }
  void refused(const QString& cause) {
    last_ = Last::Refused;
    // Only the part before the first colon names the time, so "take back: too many" is timed under
    // "refused: take back", while the tally keeps the whole cause.
    what_ = "refused: " + cause.section(':', 0, 0);
    std::lock_guard lock(s_.counts_mutex);
    ++s_.refusals[cause];
  }
  // Known to have written nothing.
  void failed(Kind, const QString& what, const QString& cause) {
    // The kind is ignored: a failure wrote nothing, so no database count moves. The tally key
    // joins what and cause.
    last_ = Last::Failed;
    what_ = "failed: " + what;
    std::lock_guard lock(s_.counts_mutex);
    ++s_.failures[what + ": " + cause];
  }
  // Sent, unanswered, and not readable back: the cashier would be told to check the bills page.
  void unknown(Kind kind, const QString& what) {
    // Raises the unknown count of its kind, which widens the range compare_count allows, and sets
    // Last::Failed so the turn does not show recovery.
    last_ = Last::Failed;
    what_ = "unknown: " + what;
    std::lock_guard lock(s_.counts_mutex);
    ++s_.unknown[what];
    if (std::int64_t* n = counter(kind, true)) ++*n;
  }
  // The connection's last error, or the function's own words when the connection has none.
  void failed(Kind kind, const QString& what, const QString* error = nullptr) {
    // Needs conn_ to be set. The function's own error text is used only when the connection
    // reports no error number and that text is not empty.
    const QString text = conn_->last_errno() == 0 && error && !error->isEmpty() ? *error : conn_->last_error();
    failed(kind, what, failure_cause(conn_->last_errno(), text));
  }

  // A serial made for an order window, given back however the order ends, as the window does
  // when it closes.
  class HeldSerial {
   public:
    // Takes a serial for the next second of the shared clock and raises holding while the serial
    // lives. The destructor lowers holding and releases the serial on whatever connection the
    // terminal then holds, after the operation has done with it.
    HeldSerial(Terminal& t) : t_(t) {
      serial_ = make_bill_serial(*t.conn_, t.s_.next_serial_time());
      if (serial_) t_.s_.holding.fetch_add(1);
    }
    ~HeldSerial() {
      if (!serial_) return;
      t_.s_.holding.fetch_sub(1);
      if (t_.conn_) release_bill_serial(*t_.conn_, *serial_);
    }
    const std::optional<QString>& serial() const { return serial_; }

   private:
    Terminal& t_;
    std::optional<QString> serial_;
  };

  void one_operation() {
    // A window left open comes first: every turn counts it down, and the turn it reaches 0
    // recalculates it instead of doing anything else. Otherwise about 4% of turns hand over, 4% of
    // the rest redeem, and the rest pick a random table of either kind and act on its state as
    // read now.
    if (window_left_open_ && --window_left_open_->operations_left <= 0) return recalculate_window_left_open();
    if (chance(4)) return hand_over();
    if (chance(4)) return redeem();
    const bool first = chance(50);
    const auto& ids = first ? s_.shop.pay_first_tables : s_.shop.pay_later_tables;
    const std::int64_t id = ids[static_cast<size_t>(pick(static_cast<int>(ids.size())))];
    QString error;
    const auto panel = read_table_panel(*conn_, QString::number(id), &error);
    if (!panel) return failed(Kind::Other, "read table");
    const bool open = panel->state == kTableInUse || panel->state == kTableOvertime;
    const int roll = pick(100);
    // Pay-later: a closed table is ordered on and left in 25 of 100 rolls, otherwise opened. An
    // open one is collected (0 to 34), moved (35 to 49), ordered on (50 to 84) or has a line taken
    // back (85 to 99).
    if (!first) {
      if (!open) return roll < 25 ? order_and_leave() : open_table_now(*panel);
      if (roll < 35) return collect_after_meal(*panel);
      if (roll < 50) return move(*panel, s_.shop.pay_later_tables);
      if (roll < 85) return void(order(panel->serial, false));
      return take_back(panel->serial);
    }
    // Pay-first: a closed table is paid for at once. An open one gets a window left open 10% of
    // the time when none is, else it is cleared (0 to 29), moved (30 to 39), ordered on as second
    // consumption (40 to 74) or has its pending lines paid (75 to 99).
    if (!open) return pay_first(*panel);
    if (!window_left_open_ && chance(10)) return leave_window_open(*panel);
    if (roll < 30) return clear(*panel);
    if (roll < 40) return move(*panel, s_.shop.pay_first_tables);
    if (roll < 75) return void(order(panel->serial, true));
    return pay_second(*panel);
  }

  // Goods ordered on the serial: one to three of an ordered goods. Done adds the line's amount.
  bool order(const QString& serial, bool second_consumption, Money* amount = nullptr) {
    // Only non-reward goods can be ordered. The order uses the stock setting this terminal last
    // read, and only a done order adds price times quantity to amount, so pay_first charges just
    // what was written.
    std::vector<const SeededGoods*> offered;
    for (const SeededGoods& g : s_.shop.goods)
      if (!g.reward) offered.push_back(&g);
    const SeededGoods& g = *offered[static_cast<size_t>(pick(static_cast<int>(offered.size())))];
    GoodsPick p;
    p.serial = serial;
    p.goods_id = QString::number(g.id);
    p.name = g.name;
    p.quantity = 1 + pick(3);
    p.unit_price = g.price;
    p.keep_stock = s_.keep_stock.load();
    p.second_consumption = second_consumption;
    const PickResult r = order_goods(*conn_, p);
    switch (r.outcome) {
      case db::Outcome::Done:
        if (amount) *amount += Money::from_text(g.price).times(p.quantity);
        done(Kind::Other, second_consumption ? "order goods (second consumption)" : "order goods");
        return true;
      case db::Outcome::Refused: refused("order: stock short"); return false;
      case db::Outcome::Failed: failed(Kind::Other, "order goods", &r.error); return false;
      case db::Outcome::Unknown: unknown(Kind::Other, "order goods"); return false;
    }
    return false;
  }

  void take_back(const QString& serial) {
    // Only lines with a non-empty goods id are candidates; a serial with none is a refusal, not a
    // failure.
    const auto lines = conn_->query("select id,数量 from 酒水账单 where 流水=? and 商品编号<>''", {serial});
    if (!lines) return failed(Kind::Other, "read the lines");
    if (lines->empty()) return refused("take back: no line");
    const db::Row& line = lines->rows[static_cast<size_t>(pick(lines->size()))];
    TakeBack t;
    t.serial = serial;
    t.line_id = line["id"];
    // Takes back 1 up to the line's quantity: a quantity of 3 gives 1 to 3, and a quantity below 1
    // still gives 1.
    t.count = 1 + pick(std::max(1, line["数量"].toInt()));
    t.keep_stock = s_.keep_stock.load();
    QString error;
    switch (take_back_line(*conn_, t, &error)) {
      case TakeBackResult::Removed:
      case TakeBackResult::Reduced: return done(Kind::Other, "take back");
      case TakeBackResult::TooMany: return refused("take back: too many");
      case TakeBackResult::LineGone: return refused("take back: line gone");
      case TakeBackResult::Failed: return failed(Kind::Other, "take back", &error);
      case TakeBackResult::Unknown: return unknown(Kind::Other, "take back");
    }
  }

  // Leaving an order that never became a bill: its lines go and their stock comes back.
  void leave_unopened(const QString& serial) {
    QString error;
    // Gives the order's lines back with the stock setting this terminal read; a bill already on
    // the serial makes it a refusal.
    switch (cancel_order(*conn_, serial, s_.keep_stock.load(), &error)) {
      case CancelResult::Cancelled: return done(Kind::Other, "exit an unopened order");
      case CancelResult::BillExists: return refused("exit: a bill carries the serial");
      case CancelResult::Failed: return failed(Kind::Other, "exit an unopened order", &error);
    }
  }

  void order_and_leave() {
    // The serial is taken, ordered on and the order cancelled. An order that does not go through
    // skips the cancel, and HeldSerial alone releases the serial.
    const HeldSerial held(*this);
    const auto& serial = held.serial();
    if (!serial) return failed(Kind::Other, "bill serial");
    if (!order(*serial, false)) return;
    leave_unopened(*serial);
  }

  void pay_second(const TablePanel& panel) {
    const auto pending = conn_->query("select 名称,数量,单价 from 二消表 where 自动编号=?", {panel.serial});
    if (!pending) return failed(Kind::Other, "read pending lines");
    // Nothing pending is a refusal. The payer is whoever member_of_serial picks, so
    // check_invariants can match his points.
    if (pending->empty()) return refused("second payment: nothing pending");
    SecondPayOrder o;
    o.labels.table_name = panel.name;
    o.labels.serial = panel.serial;
    Money due;
    for (const db::Row& line : pending->rows) {
      o.labels.items.append({line["名称"], line["数量"], line["单价"]});
      due += Money::from_text(line["单价"]);
    }
    o.this_visit = due.to_text();
    o.order_prices = {"20", "40", "15"};
    const std::int64_t member = member_of_serial(s_.shop, panel.serial);
    const SecondPayment pay{due.to_text(), operator_name_, member ? QString::number(member) : QString(),
                            QDateTime::currentDateTime()};
    const CollectResult r = collect_second_pay(*conn_, o, pay);
    switch (r.outcome) {
      case db::Outcome::Done: return done(Kind::Second, "pay a second consumption");
      case db::Outcome::Refused: return refused("second payment: " + r.error);
      case db::Outcome::Failed: return failed(Kind::Second, "pay a second consumption", &r.error);
      case db::Outcome::Unknown: return unknown(Kind::Second, "pay a second consumption");
    }
  }

  void open_table_now(const TablePanel& panel) {
    const HeldSerial held(*this);
    const auto& serial = held.serial();
    if (!serial) return failed(Kind::Other, "bill serial");
    OpenTableRequest r;
    r.table_id = panel.id;
    // The total is the persons amount plus 4.00: 120.00 persons give 124.00.
    const QString persons = amount(30, 300);
    r.bill = {*serial, panel.name, "3", "1", "2", "0", "0.00",
              (Money::from_text(persons) + Money::from_text("4.00")).to_text(), operator_name_, "4.00", "0.00",
              persons, "0", "0"};
    r.band = "20-40-15";
    QString error;
    switch (open_table(*conn_, r, &error)) {
      case OpenTableResult::Opened: return done(Kind::Open, "open a table");
      case OpenTableResult::TableChanged: return refused("open: table changed");
      case OpenTableResult::SerialTaken: return refused("open: serial taken");
      case OpenTableResult::OrderTakenBack: return refused("open: order taken back");
      case OpenTableResult::Failed: return failed(Kind::Open, "open a table", &error);
      case OpenTableResult::Unknown: return unknown(Kind::Open, "open a table");
    }
  }

  CheckoutPayment payment(const QString& serial, const QString& receivable, Money charged) {
    // An empty member text when member_of_serial gives 0, so the payment is made without a member.
    const std::int64_t member = member_of_serial(s_.shop, serial);
    return {receivable, charged, "负载", operator_name_, member ? QString::number(member) : QString(),
            QDateTime::currentDateTime()};
  }

  // Paying first, a collect is also the opening of the bill.
  void count_pay_first(bool unknown) {
    std::lock_guard lock(s_.counts_mutex);
    // counter never returns null for Open, and the lock here covers its use.
    ++*counter(Kind::Open, unknown);
  }

  void collect(ConsumptionMode mode, const CheckoutBill& bill, const CheckoutPayment& pay) {
    const CollectResult r = collect_checkout(*conn_, mode, bill, pay);
    const QString what = mode == ConsumptionMode::PayLater ? "collect after the meal" : "collect paying first";
    switch (r.outcome) {
      case db::Outcome::Done:
        // A pay-first collect also opens the bill, so it counts in bills_opened as well as
        // bills_settled; an unknown one counts in both unknown counts.
        if (mode == ConsumptionMode::PayFirst) count_pay_first(false);
        return done(Kind::Settle, what);
      case db::Outcome::Refused: return refused("collect: " + r.error);
      case db::Outcome::Failed: return failed(Kind::Settle, what, &r.error);
      case db::Outcome::Unknown:
        if (mode == ConsumptionMode::PayFirst) count_pay_first(true);
        return unknown(Kind::Settle, what);
    }
  }

  void collect_after_meal(const TablePanel& panel) {
    CheckoutBill bill;
    bill.labels.table_name = panel.name;
    bill.labels.serial = panel.serial;
    bill.labels.total = panel.total;
    bill.labels.deposit = "0.00";
    bill.table_id = panel.id;
    collect(ConsumptionMode::PayLater, bill, payment(panel.serial, panel.total, Money::from_text(panel.total)));
  }

  void pay_first(const TablePanel& panel) {
    const HeldSerial held(*this);
    const auto& serial = held.serial();
    if (!serial) return failed(Kind::Other, "bill serial");
    Money goods;
    // pick(3) makes 0, 1 or 2 orders, and goods adds only the ones that went through.
    for (int n = pick(3); n > 0; --n) order(*serial, false, &goods);
    // One in five such orders is abandoned before payment and cancelled.
    if (chance(20)) return leave_unopened(*serial);
    CheckoutBill bill;
    BillLabels& l = bill.labels;
    l.table_name = panel.name;
    l.serial = *serial;
    l.elder_count = "0";
    l.adult_count = "2";
    l.child_count = "1";
    l.deposit = "20.00";
    l.tableware = "3.00";
    l.persons_amount = amount(40, 200);
    l.goods_amount = goods.to_text();
    l.hotpot_amount = "0";
    // Example: persons 50.00, tableware 3.00 and goods 12.50 charge 65.50; with the 20.00 deposit
    // the total is 85.50.
    const Money charged = Money::from_text(l.persons_amount) + Money::from_text(l.tableware) + goods;
    l.total = (charged + Money::from_text(l.deposit)).to_text();
    bill.table_id = panel.id;
    bill.elder_input = "0";
    bill.adult_input = "2";
    bill.child_input = "1";
    bill.person_count = "3";
    bill.custom_deposit = l.deposit;
    bill.order_prices = bill.period_prices = {"20", "40", "15"};
    collect(ConsumptionMode::PayFirst, bill, payment(*serial, l.total, charged));
    // A payment that did not go through leaves the order window: the order is given up.
    if (last_ != Last::Done && goods.cents() != 0) {
      // The cancel records its own tally, but last_ returns to the collect's outcome, so the turn
      // is timed and counted as the payment. With no goods there is nothing to cancel.
      const Last outcome = last_;
      leave_unopened(*serial);
      last_ = outcome;
    }
  }

  void clear(const TablePanel& panel) {
    ClearTableRequest r;
    r.order.labels.table_name = panel.name;
    r.order.labels.serial = panel.serial;
    r.order.labels.total = panel.total;
    r.order.table_id = panel.id;
    static const char* const kReturned[] = {"20", "0", "12.5"};
    // The amount returned at clearing is one of three fixed texts, drawn at random.
    r.returned = kReturned[pick(3)];
    r.operator_name = operator_name_;
    r.now = QDateTime::currentDateTime();
    QString error;
    switch (clear_table(*conn_, r, &error)) {
      case db::Outcome::Done: return done(Kind::Clear, "clear a table");
      case db::Outcome::Refused: return refused("clear: " + error);
      case db::Outcome::Failed: return failed(Kind::Clear, "clear a table", &error);
      case db::Outcome::Unknown: return unknown(Kind::Clear, "clear a table");
    }
  }

  void move(const TablePanel& panel, const std::vector<std::int64_t>& kind) {
    // The target is drawn from the same kind of table; drawing the current table is a refusal, and
    // no request is made.
    const std::int64_t to = kind[static_cast<size_t>(pick(static_cast<int>(kind.size())))];
    if (QString::number(to) == panel.id) return refused("move: same table");
    MoveTableRequest r{panel, QString::number(to), s_.table_names.value(to)};
    QString error;
    switch (move_table(*conn_, r, &error)) {
      case db::Outcome::Done: return done(Kind::Other, "change table");
      case db::Outcome::Refused: return refused("move: " + error);
      case db::Outcome::Failed: return failed(Kind::Other, "change table", &error);
      case db::Outcome::Unknown: return unknown(Kind::Other, "change table");
    }
  }

  void hand_over() {
    // The cashier's open shift rows are read under this terminal's name and summed with
    // cash_totals for the hand-over.
    const auto rows = conn_->query_texts(kOpenShiftQuery, {operator_name_}, {"收入", "支出"});
    if (!rows) return failed(Kind::Other, "read the shift");
    const HandoverResult r = hand_over_shift(*conn_, operator_name_, cash_totals(*rows, 1, 2), QDateTime::currentDateTime());
    switch (r.status) {
      case HandoverStatus::Done:
        done(Kind::Handover, "hand over the shift");
        // As the shift page does after a hand-over: the goods of orders nothing holds go back.
        if (const auto r = recover_abandoned_orders(*conn_)) {
          std::lock_guard lock(s_.counts_mutex);
          s_.recovered_lines += r->lines;
        }
        return;
      case HandoverStatus::Negative: return refused("hand-over: negative");
      case HandoverStatus::NothingOpen: return refused("hand-over: nothing open");
      case HandoverStatus::Changed: return refused("hand-over: rows changed");
      case HandoverStatus::Failed: return failed(Kind::Handover, "hand over the shift", &r.error);
      case HandoverStatus::Unknown: return unknown(Kind::Handover, "hand over the shift");
    }
  }

  void redeem() {
    std::vector<const SeededGoods*> rewards;
    for (const SeededGoods& g : s_.shop.goods)
      if (g.reward) rewards.push_back(&g);
    // Picks a random reward and a random member; the cost is the shape's reward_cost.
    const SeededGoods& g = *rewards[static_cast<size_t>(pick(static_cast<int>(rewards.size())))];
    members::Redemption r{s_.shop.members[static_cast<size_t>(pick(static_cast<int>(s_.shop.members.size())))], g.id,
                          g.name, s_.shop.shape.reward_cost, QDateTime::currentDateTime(), true};
    const members::RedeemOutcome o = members::redeem_points(*conn_, r);
    switch (o.result) {
      case members::RedeemResult::Done: return done(Kind::Redeem, "redeem points");
      case members::RedeemResult::TooFewPoints: return refused("redeem: too few points");
      case members::RedeemResult::BadCost: return refused("redeem: bad cost");
      case members::RedeemResult::OutOfStock: return refused("redeem: out of stock");
      case members::RedeemResult::Refused: return refused("redeem: goods gone");
      case members::RedeemResult::Failed: return failed(Kind::Redeem, "redeem points", &o.error);
      case members::RedeemResult::Unknown: return unknown(Kind::Redeem, "redeem points");
    }
  }

  // An order window of a pay-first table left open while the other terminals pay and clear.
  void leave_window_open(const TablePanel& panel) {
    // The window stays open for 3 to 12 of this terminal's turns before it is recalculated.
    window_left_open_ = leave_order_window_open(*conn_, panel, 3 + pick(10));
    if (window_left_open_) return done(Kind::Other, "leave an order window open");
    // No error number means the store found no bill, which is a refusal; anything else is a
    // failure.
    if (conn_->last_errno() == 0) return refused("window: the bill is gone");
    return failed(Kind::Other, "leave an order window open");
  }
  void recalculate_window_left_open() {
    // The window is taken out before recalculating, so a failed recalculation is not tried again.
    const OpenOrderWindow window = *window_left_open_;
    window_left_open_.reset();
    QString error;
    switch (recalculate_order_window(*conn_, window, &error)) {
      case db::Outcome::Done: return done(Kind::Other, "recalculate a window left open");
      case db::Outcome::Refused: return refused("recalculate: the table was cleared or moved meanwhile");
      case db::Outcome::Failed: return failed(Kind::Other, "recalculate a window left open", &error);
      case db::Outcome::Unknown: return unknown(Kind::Other, "recalculate a window left open");
    }
  }

  Shared& s_;
  int index_;
  int operations_;
  std::mt19937 random_;
  QString operator_name_;
  std::unique_ptr<db::Connection> conn_;
  std::optional<OpenOrderWindow> window_left_open_;
  Last last_ = Last::Done;
  QString what_;  // what the last operation was, for its time
};

// True for an empty list, as std::all_of gives.
bool all_held(const std::vector<InvariantResult>& results) {
  return std::all_of(results.begin(), results.end(), [](const InvariantResult& r) { return r.held; });
}

// Waits until every terminal has done an operation after `since` (or they all finished).
double wait_for_recovery(Shared& s, Clock::time_point since, const std::atomic<int>& running) {
  // since is turned into milliseconds from begun so it compares with last_done_ms. The loop ends
  // once every terminal has a done or refused turn after since, once no terminal runs, or after 60
  // s, and returns the time waited either way.
  const std::int64_t since_ms = static_cast<std::int64_t>(std::chrono::duration<double, std::milli>(since - s.begun).count());
  while (ms_since(since) < 60000) {
    bool all = true;
    for (const auto& t : s.last_done_ms) all = all && t.load() > since_ms;
    if (all || running.load() == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ms_since(since);
}

}  // namespace

bool create_shop_database(PrivateServer& server, const QString& database, const ShopShape& shape, Shop* shop,
                          QString* error) {
  // Each step reports failure as non-empty text; the first failure stops the rest and fills error.
  if (const QString failed = create_shipped_database(server.params(), database); !failed.isEmpty()) {
    if (error) *error = failed;
    return false;
  }
  auto conn = db::Connection::open(server.params(database), error);
  if (!conn) return false;
  // The schema is upgraded on the new database before seeding, so the seed writes to the upgraded
  // tables.
  const QString upgrade = upgrade_schema(conn.get());
  if (!upgrade.isEmpty()) {
    if (error) *error = upgrade;
    return false;
  }
  return seed_shop(*conn, shape, shop, error);
}

namespace {

// The terminals are gone: what they left is abandoned. It is named, then given back as the next
// start does, and every check runs on what is left.
void finish_with_recovery(db::Connection& conn, const Shop& shop, const DoneCounts& counts, LoadReport& report) {
  // Counted before the recovery, which would otherwise leave none to count.
  if (const auto left = abandoned_lines(conn)) report.abandoned_at_end = static_cast<std::int64_t>(left->size());
  if (const auto r = recover_abandoned_orders(conn)) report.recovered_at_end = r->lines;
  // The checks run after the recovery, so they see what the next start would leave.
  report.invariants = check_invariants(conn, shop, counts);
  report.invariants.push_back(check_no_abandoned_lines(conn));
}

}  // namespace

double LoadReport::operations_per_second() const {
  std::int64_t n = 0;
  for (const TerminalFigures& f : terminals) n += f.operations;
  // Operations of all terminals over the whole run's seconds; 0 for a run of no measured time.
  return seconds > 0 ? static_cast<double>(n) / seconds : 0;
}

namespace {

// The median time of an operation in each quarter of every terminal's run: flat when the cost
// of an operation does not grow with the day.
QString cost_by_quarter(const std::vector<TerminalFigures>& terminals) {
  QString out = "median operation time by quarter of the run:";
  for (int q = 0; q < 4; ++q) {
    std::vector<float> all;
    for (const TerminalFigures& f : terminals) {
      const size_t n = f.operation_ms.size();
      // Quarter q of n times is the slice n*q/4 to n*(q+1)/4: for n = 10 the slices are 0–2, 2–5,
      // 5–7 and 7–10.
      all.insert(all.end(), f.operation_ms.begin() + static_cast<std::ptrdiff_t>(n * q / 4),
                 f.operation_ms.begin() + static_cast<std::ptrdiff_t>(n * (q + 1) / 4));
    }
    if (all.empty()) continue;
    // Takes the element at size / 2, the upper of the two middle values for an even count: of 4
    // times it is the third smallest.
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
    out += QString(" %1 ms").arg(all[all.size() / 2], 0, 'f', 2);
  }
  out += "\n";
  // By kind: the mean time in the first and the last quarter of each terminal's run.
  std::map<QString, std::pair<std::vector<double>, std::vector<double>>> by_kind;
  for (const TerminalFigures& f : terminals) {
    const size_t n = f.operation_ms.size();
    // Also bounded by operation_what's length, so a shorter list is never read past its end.
    for (size_t i = 0; i < n && i < static_cast<size_t>(f.operation_what.size()); ++i) {
      // For n = 10 the first quarter is i < 2 and the last i >= 8; operations in between count in
      // neither.
      if (i < n / 4) by_kind[f.operation_what[i]].first.push_back(f.operation_ms[i]);
      else if (i >= n - n / 4) by_kind[f.operation_what[i]].second.push_back(f.operation_ms[i]);
    }
  }
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
  };
  out += "mean operation time by kind, first quarter -> last quarter:\n";
  for (const auto& [what, times] : by_kind)
    out += QString("  %1: %2 ms -> %3 ms\n").arg(what).arg(mean(times.first), 0, 'f', 2).arg(mean(times.second), 0, 'f', 2);
  return out;
}

}  // namespace

bool LoadReport::all_held() const {
  // All checks must hold and no fault may have left a complaint during the run.
  return load::all_held(invariants) && load::all_held(outcome_checks) && pause_faults.isEmpty();
}

LoadReport run_load(PrivateServer& server, const QString& database, const Shop& shop, const LoadOptions& options) {
  Shared s(shop, server, options.terminals);
  s.database = database;
  std::unique_ptr<LatencyProxy> proxy;
  // With latency, the terminals reach the server through a proxy that delays their traffic.
  if (options.latency_ms > 0) {
    proxy = std::make_unique<LatencyProxy>(server.port(), options.latency_ms);
    s.proxy_port = proxy->port();
  }
  // The terminals' COMMITs pass a forwarder that loses or holds one now and then.
  std::unique_ptr<CommitForwarder> forwarder;
  // The forwarder is placed in front of the proxy when there is one, so COMMITs pass the forwarder
  // first and the delay after.
  if (options.lost_commits > 0 || options.held_commits > 0 || options.dropped_paths > 0) {
    forwarder = std::make_unique<CommitForwarder>(s.proxy_port ? s.proxy_port : server.port());
    s.proxy_port = forwarder->port();
  }
  // Table names are read on a connection of their own; if the read fails the map stays empty and
  // moves carry empty names.
  if (auto conn = db::Connection::open(server.params(database))) {
    if (const auto names = conn->query("select 编号,桌号 from 桌台"))
      for (const db::Row& r : names->rows) s.table_names[r["编号"].toLongLong()] = r["桌号"];
  }
  LoadReport report;
  // Sized before the threads start, so each thread writes only its own slot and needs no lock.
  report.terminals.resize(static_cast<size_t>(options.terminals));
  std::unique_ptr<LockWatch> watch;
  if (options.watch_locks) watch = std::make_unique<LockWatch>(server.params(database));
  const Clock::time_point run_start = Clock::now();
  std::atomic<int> running{options.terminals};
  std::vector<std::thread> threads;
  // Operations are split evenly and the remainder dropped: 1000 over 6 terminals gives 166 each,
  // 996 in all.
  const int each = std::max(1, options.operations / options.terminals);
  for (int t = 0; t < options.terminals; ++t)
    threads.emplace_back([&, t] {
      // Seeds differ per terminal yet repeat for the same options.seed, so a run can be repeated.
      Terminal terminal(s, t, each, options.seed * 7919u + static_cast<unsigned>(t));
      report.terminals[static_cast<size_t>(t)] = terminal.run();
      running.fetch_sub(1);
    });

  // Held past the terminals' read time-out, and handed on while the terminal reads its outcome back.
  const int hold_ms = static_cast<int>(1000 * server.params(database).read_timeout) + 2000;
  int held = 0;
  const auto lose_commit = [&](const QString& turn, FaultFigures&) -> QString {
    if (!lose_a_commit(*forwarder, turn, hold_ms)) return "no COMMIT came";
    // Held COMMITs are counted so the check after this fault can wait until every one has been
    // handed on.
    if (turn == kHeldCommitFault) ++held;
    return {};
  };
  // The kinds of fault asked for and how each is made; the plan spreads them evenly over the run,
  // the kinds taking turns. A new kind is one more line here.
  const std::vector<FaultKind> kinds = {
      {{"kill"}, options.kills,
       [&](const QString&, FaultFigures& figures) {
         // A restart while a terminal holds a serial it has not opened yet, when one comes soon.
         for (int wait = 0; wait < 1000 && s.holding.load() == 0 && running.load() > 0; ++wait)
           std::this_thread::sleep_for(std::chrono::milliseconds(1));
         // How many terminals held an unopened serial at the moment of the kill.
         figures.serials_held = s.holding.load();
         server.kill();
         server.start();
         return QString();
       }},
      {{"stall"}, options.stalls,
       [&](const QString&, FaultFigures&) {
         server.pause();
         // Longer than the connections' read time-out: statements in flight must give up.
         std::this_thread::sleep_for(std::chrono::milliseconds(1000 * server.params().read_timeout + 1000));
         server.resume();
         return QString();
       }},
      {{kLostAnswerFault, kLostCommitFault}, options.lost_commits, lose_commit},
      {{kHeldCommitFault}, options.held_commits, lose_commit},
      {{kDroppedPathFault}, options.dropped_paths, lose_commit},
      {{kStockSwitchFault}, options.stock_switches,
       [&](const QString&, FaultFigures&) {
         // As the settings window saves it: the windows open meanwhile go on with what they read.
         const bool keep = !s.keep_stock.load();
         auto conn = db::Connection::open(server.params(database));
         if (!conn) return QString("no connection");
         if (!conn->run("update 设置 set 无限库存=? where id=1", {keep ? "否" : ""})) return conn->last_error();
         // The shared flag flips only after the server row is written, so a failed write leaves
         // the terminals' view as it was.
         s.keep_stock = keep;
         return QString();
       }},
  };
  const std::vector<PlannedFault> plan = fault_plan(kinds);
  const int faults = static_cast<int>(plan.size());
  const std::int64_t total = static_cast<std::int64_t>(each) * options.terminals;
  // Fault f is due after total*(f+1)/(faults+1) operations: 3 faults over 1000 operations fall at
  // 250, 500 and 750. Past the last fault the point is the largest value, which progress never
  // reaches.
  const auto due_at = [&](int f) {
    return f < faults ? total * (f + 1) / (faults + 1) : std::numeric_limits<std::int64_t>::max();
  };
  // The terminals wait at the first fault's point until it is made, and so on.
  s.gate.fault_begun(-1, due_at(0));
  for (int f = 0; f < faults; ++f) {
    const PlannedFault& planned = plan[static_cast<size_t>(f)];
    while (s.progress.load() < due_at(f) && running.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (running.load() == 0) {
      report.faults_not_made << QString("%1 %2: the terminals had finished").arg(planned.name).arg(f + 1);
      continue;
    }
    FaultFigures figures;
    figures.kind = planned.name;
    const Clock::time_point fault_at = Clock::now();
    // The gate learns when this fault began and where the next one is due.
    s.gate.fault_begun(static_cast<std::int64_t>(std::chrono::duration<double, std::milli>(fault_at - s.begun).count()),
                       due_at(f + 1));
    // A fault that reports text was not made; it is listed and its figures are left out of faults.
    if (const QString not_made = planned.kind->make(planned.name, figures); !not_made.isEmpty()) {
      report.faults_not_made << QString("%1 %2: %3").arg(planned.name).arg(f + 1).arg(not_made);
      continue;
    }
    figures.server_back_ms = ms_since(fault_at);
    // Time until every terminal has done or been refused an operation after the fault.
    figures.recovered_ms = wait_for_recovery(s, fault_at, running);
    // The books are checked once a held COMMIT has reached the server: too late to count.
    if (forwarder && !wait_for_held_commits(*forwarder, held))
      report.pause_faults << figures.kind + ": the held COMMIT was never handed on";
    // The invariants are read between pause and resume, from a copy of the counts taken under
    // counts_mutex.
    s.gate.pause(options.terminals);
    if (auto conn = db::Connection::open(server.params(database))) {
      DoneCounts counts;
      {
        std::lock_guard lock(s.counts_mutex);
        counts = s.counts;
      }
      for (const InvariantResult& r : check_invariants(*conn, shop, counts))
        if (!r.held) {
          figures.invariants_held = false;
          report.pause_faults << QString("after %1 %2: %3 — %4").arg(figures.kind).arg(f + 1).arg(r.name, r.faults.join("; "));
        }
    } else {
      figures.invariants_held = false;
      report.pause_faults << "no connection after " + figures.kind;
    }
    s.gate.resume();
    report.faults.push_back(figures);
  }
  // No fault is pending any more once the loop ends.
  s.gate.fault_begun(-1);
  // After the joins every terminal has written its figures and the shared tallies stop changing,
  // so they are read without the lock.
  for (std::thread& t : threads) t.join();
  report.seconds = ms_since(run_start) / 1000.0;
  if (watch) {
    watch->stop();
    report.locks = lock_report(*watch);
  }
  report.refusals = s.refusals;
  report.failures = s.failures;
  report.done = s.done;
  report.unknown = s.unknown;
  report.recovered_during_run = s.recovered_lines;
  if (auto conn = db::Connection::open(server.params(database))) {
    finish_with_recovery(*conn, shop, s.counts, report);
    // The outcome checks see the counts together with what was left unknown.
    report.outcome_checks = check_outcomes(*conn, s.counts, s.unknown);
  } else {
    // Without a connection there are no end checks: a single broken result says so.
    report.invariants = {InvariantResult{"the database could be read", false, {"no connection"}}};
  }
  return report;
}

QString LoadReport::text() const {
  QString out;
  double longest = 0;
  for (size_t t = 0; t < terminals.size(); ++t) {
    const TerminalFigures& f = terminals[t];
    longest = std::max(longest, f.longest_wait_ms);
    // Per terminal: operations, rate, outcome counts and longest wait.
    out += QString("terminal %1: %2 operations in %3 s, %4 per second (done %5, refused %6, failed %7), longest wait %8 ms\n")
               .arg(t + 1)
               .arg(f.operations)
               .arg(f.seconds, 0, 'f', 2)
               .arg(f.seconds > 0 ? f.operations / f.seconds : 0, 0, 'f', 1)
               .arg(f.done)
               .arg(f.refused)
               .arg(f.failed)
               .arg(f.longest_wait_ms, 0, 'f', 0);
  }
  out += QString("longest wait of any terminal: %1 ms\n").arg(longest, 0, 'f', 0);
  out += QString("all terminals: %1 operations per second\n").arg(operations_per_second(), 0, 'f', 1);
  out += cost_by_quarter(terminals);
  out += locks;
  out += "done:\n";
  for (const auto& [what, n] : done) out += QString("  %1: %2\n").arg(what).arg(n);
  out += "refusals by cause:\n";
  for (const auto& [cause, n] : refusals) out += QString("  %1: %2\n").arg(cause).arg(n);
  out += "failures by cause:\n";
  for (const auto& [cause, n] : failures) out += QString("  %1: %2\n").arg(cause).arg(n);
  out += "outcomes left unknown:\n";
  for (const auto& [what, n] : unknown) out += QString("  %1: %2\n").arg(what).arg(n);
  for (size_t f = 0; f < faults.size(); ++f)
    out += QString("%1 %2: server back after %3 ms, every terminal working again after %4 ms, invariants %5\n")
               .arg(faults[f].kind)
               .arg(f + 1)
               .arg(faults[f].server_back_ms, 0, 'f', 0)
               .arg(faults[f].recovered_ms, 0, 'f', 0)
               .arg(faults[f].invariants_held ? "held" : "BROKEN") +
           (faults[f].kind == "kill" ? QString("  (%1 terminals holding a serial not opened)\n").arg(faults[f].serials_held)
                                     : QString());
  for (const QString& p : pause_faults) out += "  " + p + "\n";
  // Faults asked for are the ones not made plus the ones made.
  if (!faults_not_made.isEmpty())
    out += QString("FAULTS NOT MADE (%1 of %2 asked for):\n  %3\n")
               .arg(faults_not_made.size())
               .arg(faults_not_made.size() + static_cast<qsizetype>(faults.size()))
               .arg(faults_not_made.join("\n  "));
  out += QString("abandoned order lines: %1 given back during the run, %2 left at the end, %3 given back at the end\n")
             .arg(recovered_during_run)
             .arg(abandoned_at_end)
             .arg(recovered_at_end);
  out += "invariants at the end:\n";
  // The invariants and the outcome checks are listed together, with the faults of any check that
  // broke.
  for (const std::vector<InvariantResult>* checks : {&invariants, &outcome_checks})
    for (const InvariantResult& r : *checks)
      out += QString("  %1: %2%3\n").arg(r.held ? "held  " : "BROKEN", r.name, r.held ? QString() : " — " + r.faults.join("; "));
  return out;
}

}  // namespace load
