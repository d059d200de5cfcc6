#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/database/db.h"
#include "money.h"

// Entries of the cash journal (日记账) typed by an operator: an income or an expense with a
// summary. The amount is checked before anything is written. No widgets.

inline const QString kJournalAmountMissing = QStringLiteral("请添加金额");
inline const QString kJournalAmountNotNumber = QStringLiteral("金额必须是数字，例如 12.50");
inline const QString kJournalAmountNegative = QStringLiteral("金额不能是负数，支出请选择“支出选择”");
inline const QString kJournalAmountTooPrecise = QStringLiteral("金额最多两位小数");
inline const QString kJournalAdded = QStringLiteral("添加成功");
inline const QString kJournalAddFailed = QStringLiteral("添加失败");

// The typed amount as money, or the message that refuses it.
struct JournalAmount {
  std::optional<Money> amount;
  QString error;
};
JournalAmount check_journal_amount(const QString& typed);

struct JournalEntry {
  QString summary;
  QString amount;  // as typed
  bool income = false;
  QString operator_name;
  QString date;  // the day it is booked under (时间)
  QDateTime now;
};

struct JournalAddResult {
  bool written = false;
  bool unknown = false;  // the COMMIT went unanswered and reading the row back failed too
  QString message;  // what the operator is told
  QString error;    // the server's words when the insert failed
};
// Refused with a message, before anything is written, when the amount is not one, or the
// summary or the date holds characters a gbk column cannot keep or more than its column holds.
JournalAddResult add_journal_entry(db::Connection& conn, const JournalEntry& entry);

// The entries of a day range (dates in the stored form) and of one day, both read by the index on
// 时间 in the order entries are booked. A condition on id beside the range would lead the server to
// read every entry through the primary key instead.
inline const QString kJournalRangeQuery =
    QStringLiteral("select id,摘要,收入,支出,操作员,详细时间 from 日记账 where `时间`>=? and `时间`<=? order by `时间`, `id`");
inline const QString kJournalDayQuery = QStringLiteral("select id,摘要,收入,支出,操作员,详细时间 from `日记账` where 时间=?");
// The entries of a day and of a day range (dates as stored, "2014-03-01") in the named columns
// (of the queries'); nullopt when the read failed.
std::optional<db::TextTable> read_journal_day(db::Connection& conn, const QString& day, const QStringList& columns);
std::optional<db::TextTable> read_journal_range(db::Connection& conn, const QString& start, const QString& end,
                                                const QStringList& columns);
