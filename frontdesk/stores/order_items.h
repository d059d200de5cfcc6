#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/db.h"
#include "money.h"

// The lines of an order in the database, without widgets: goods and hot-pot bases picked,
// lines taken back, an order cancelled and the pending second-consumption lines of a bill. Each
// write says what happened; the window shows it.
//
// Stock changes only relatively in SQL and only when the shop keeps stock, so two terminals
// selling the last items of one goods can never both succeed. A goods line records whether its
// goods left stock (酒水账单.出库), and only such a line gives them back, whatever the setting
// says by then; a line written before lines carried the mark (NULL) follows the setting now.

inline const QString kTableChangedText = QStringLiteral("该桌台已被其他收银台清台或更改");

// The lines of a bill as they stand: its cart (酒水账单: id, 名称, 数量, 单价, 商品编号, 锅底编号)
// and its pending second-consumption lines (二消表: 名称, 数量, 单价, 编号, 锅底编号), NULL as empty
// text, each in the order of its key. A write reads them inside its transaction, after its own
// change: what a read after the commit would give, other terminals' lines included.
struct BillLines {
  std::vector<QStringList> cart;
  std::vector<QStringList> pending;
};

// A goods pick: the goods as listed, the quantity typed, and the bill it goes to.
struct GoodsPick {
  QString serial;      // the bill's serial (流水)
  QString goods_id;    // 商品.id
  QString name;        // the goods name as listed
  long long quantity = 0;
  QString unit_price;  // the price as listed
  bool keep_stock = false;          // 无限库存 is exactly "否": lowers the stock, and the line says so
  bool second_consumption = false;  // paying first on an open table: also a pending line of 二消表
  QDateTime now = QDateTime::currentDateTime();
};

struct PickResult {
  // Refused: not enough stock (or the goods are gone); Unknown: the COMMIT went unanswered and
  // reading the line back failed too.
  db::Outcome outcome = db::Outcome::Failed;
  QString stock;  // the goods' stock after the pick (or at the refusal); empty when unknown
  QString error;  // the server's error
  bool table_changed = false;  // Refused because the table no longer holds the bill open
  std::optional<BillLines> lines;  // Done: the bill's lines after the pick
};

// Lowers the stock (when kept, only while enough is left), writes the line and, paying first on
// an open table, its pending line, in one transaction. A pending line is written only while the
// table still holds the bill open.
PickResult order_goods(db::Connection& conn, const GoodsPick& pick);

struct PotbasePick {
  QString serial;
  QString base_id;  // 锅底.id
  QString name;
  QString price;    // as listed
  bool second_consumption = false;
  QDateTime now = QDateTime::currentDateTime();
};

// One hot-pot base on the bill (and pending, paying first on an open table), in one transaction.
// Refused (kTableChangedText) when a pending line's table no longer holds the bill open.
// *lines (when given) receives the bill's lines after it when Done.
db::Outcome order_potbase(db::Connection& conn, const PotbasePick& pick, QString* error = nullptr,
                          std::optional<BillLines>* lines = nullptr);

// Taking back `count` of a goods line, or removing a hot-pot base line (count is ignored). A
// count of 0 (an empty pad) takes back nothing: the goods line keeps its quantity and its stock
// and is priced anew at its goods' current price, its pending line with it.
struct TakeBack {
  QString serial;
  QString line_id;  // 酒水账单.id
  long long count = 0;
  bool keep_stock = false;  // the setting now: decides only for a line without its own mark
  bool second_consumption = false;
};

enum class TakeBackResult {
  Removed,   // the whole line is gone
  Reduced,   // the line keeps the rest, at its own unit amount (or all of it, priced anew)
  TooMany,   // more than the line holds: nothing changed
  LineGone,  // another terminal removed the line first: nothing changed
  Failed,
  Unknown,   // the COMMIT went unanswered and reading the line back failed too
};

// Removes or reduces the line, returns exactly that stock when the line took it (only when the
// line really changed here) and keeps this bill's pending line in step, all in one transaction. A COMMIT
// left unanswered is settled by reading the line back.
// *lines (when given) receives the bill's lines after a take-back that changed the line.
TakeBackResult take_back_line(db::Connection& conn, const TakeBack& request, QString* error = nullptr,
                              std::optional<BillLines>* lines = nullptr);

// The amount of `remaining` items of a line of `quantity` items worth `amount`: the line's own
// unit amount, never today's price. Plain number text.
QString remaining_line_amount(const QString& amount, long long quantity, long long remaining);
QString remaining_line_amount(const QString& amount, const Rate& quantity, const Rate& remaining);

enum class CancelResult { Cancelled, BillExists, Failed };

// Cancels an order that never became a bill: every goods line that took stock returns its
// quantity (`keep_stock`, the setting now, decides for lines without their own mark), and the serial's lines and pending lines are deleted, in one transaction.
// Refused (BillExists, nothing changed) once a bill carries the serial.
CancelResult cancel_order(db::Connection& conn, const QString& serial, bool keep_stock, QString* error = nullptr);

// Gives back the reservations of terminals that are gone (their alive lock is free) and those of
// serials whose bill was written since. The number given back; nullopt when the server refused.
std::optional<int> release_dead_reservations(db::Connection& conn, QString* error = nullptr);

struct RecoveredOrders {
  int orders = 0;
  int lines = 0;
};

// Abandoned orders: lines whose serial has no bill, is held by no table and is reserved by no
// live terminal (a terminal killed, a window whose cancel failed). The goods of lines that took
// stock go back to it and their lines are deleted, booking nothing. Run at safe moments (start,
// hand-over); recent days only. nullopt when the server refused.
std::optional<RecoveredOrders> recover_abandoned_orders(db::Connection& conn,
                                                        const QDateTime& now = QDateTime::currentDateTime(),
                                                        QString* error = nullptr);
// The lines that recovery would take back now (reservations of dead terminals counting as gone
// only once released).
std::optional<long long> count_abandoned_lines(db::Connection& conn,
                                               const QDateTime& now = QDateTime::currentDateTime());

// Deletes the pending second-consumption lines of this bill only.
bool discard_pending_lines(db::Connection& conn, const QString& serial, QString* error = nullptr);

// The offered goods (状态 '0'): all, of one category, or whose 拼音 contains the typed initials
// (the typed text matched literally, "%" and "_" included), each as its id, name, count and
// price. nullopt when the query failed.
using OfferedGoods = std::optional<std::vector<QStringList>>;
OfferedGoods offered_goods(db::Connection& conn);
OfferedGoods offered_goods_of_category(db::Connection& conn, const QString& category);
OfferedGoods offered_goods_by_pinyin(db::Connection& conn, const QString& initials);
