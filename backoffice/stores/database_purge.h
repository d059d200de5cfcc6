#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/database/db.h"

// Emptying the business tables (initialising a new shop's database) and deleting the rows of
// one journal-like table between two dates.

struct PurgeResult {
  db::Outcome outcome = db::Outcome::Failed;
  QString message;  // the cashier's message for every outcome
  std::uint64_t rows = 0;
};

// The ten tables initialisation empties; accounts, settings, tables, areas, classes, the
// change counter and the schema marker stay.
const QStringList& initialised_tables();

// Empties the ten tables in one transaction. Refused while a dining table is in use or overtime
// (its bill would vanish under it). The row counters start again at 1 afterwards.
PurgeResult initialise_database(db::Connection& conn);

// The tables that can be purged by date, in the order the settings page offers them.
const QStringList& purgeable_tables();

// A typed date as the stored texts have it (yyyy-MM-dd); "2013-3-1" reads as 2013-03-01.
// nullopt when it is not a real date.
std::optional<QString> normalise_typed_date(const QString& typed);

// A checked purge: the table one of the five, both dates real dates, the first not after the
// last. The message is set when it is not valid.
struct PurgeRequest {
  QString table;
  QString first;  // normalised
  QString last;
  QString message;
  bool valid() const { return message.isEmpty(); }
};
PurgeRequest check_purge_request(const QString& table, const QString& typed_first, const QString& typed_last);

// The rows the purge would delete from its table (for the question before it); nullopt when the
// count failed.
std::optional<std::uint64_t> count_rows_to_purge(db::Connection& conn, const PurgeRequest& request);

// Deletes the table's rows whose 时间 lies between the two dates, both included, in one
// transaction. Bills still held by a dining table are kept with their lines; purging 账单 also
// deletes the 酒水账单 lines of the bills it deletes.
PurgeResult purge_rows_between(db::Connection& conn, const PurgeRequest& request);

// The question asked before a purge.
QString purge_question(const PurgeRequest& request, std::uint64_t rows);

inline const char* const kInitDoneMessage = "数据库初始成功！";
inline const char* const kInitRefusedMessage = "还有桌台正在使用中，请先结账或清台后再初始化数据库！";
inline const char* const kDateOrderMessage = "[截止日期]不能小于[开始日期]";
inline const char* const kPurgeDoneMessage = "操作成功";
inline const char* const kPurgeFailedMessage = "操作失败";
