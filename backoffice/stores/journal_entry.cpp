/*
 * Checks a typed journal amount, adds one income or expense row to 日记账, and reads a day or a day
 * range. add_journal_entry refuses a bad amount through check_journal_amount and too-long or
 * unstorable texts through text_refusal before anything is written. It then inserts inside a
 * transaction and reads the row back by its id when the commit goes unanswered. The result carries
 * the written and unknown flags and the message the operator sees.
 */
#include "backoffice/stores/journal_entry.h"

#include <QRegularExpression>

#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "stored_text.h"
#include "core/state/failure_text.h"

// typed_amount alone decides whether the amount is accepted. The pattern below only picks the
// message for a refused one: "-3" gets the negative message, "abc" the not-a-number one.
JournalAmount check_journal_amount(const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {std::nullopt, kJournalAmountMissing};
  if (const std::optional<Money> amount = typed_amount(text)) return {amount, QString()};
  // No amount: say why, when it is a number the operator meant.
  static const QRegularExpression kNumber(R"(^(-?)(\d+\.?\d*|\.\d+)$)");
  const QRegularExpressionMatch m = kNumber.match(text);
  if (!m.hasMatch()) return {std::nullopt, kJournalAmountNotNumber};
  if (!m.captured(1).isEmpty()) return {std::nullopt, kJournalAmountNegative};
  const QString digits = m.captured(2);
  const qsizetype point = digits.indexOf('.');
  // Example: if typed_amount refuses "1.234", the three digits after the point give the
  // too-precise message.
  if (point >= 0 && digits.size() - point - 1 > 2) return {std::nullopt, kJournalAmountTooPrecise};
  // A plain number that typed_amount still refused, with at most two decimals, gets the generic
  // message.
  return {std::nullopt, kJournalAmountNotNumber};
}

JournalAddResult add_journal_entry(db::Connection& conn, const JournalEntry& entry) {
  JournalAddResult result;
  const JournalAmount amount = check_journal_amount(entry.amount);
  if (!amount.amount) {
    result.message = amount.error;
    return result;
  }
  result.message = text_refusal({{"摘要", entry.summary, 255}, {"日期", entry.date, 50}});
  if (!result.message.isEmpty()) return result;
  // Only one of the two fixed column names is pasted in; every value is bound.
  const QString column = entry.income ? "`收入`" : "`支出`";
  // One statement, yet in a transaction: its row id, known before the COMMIT, tells whether an
  // unanswered COMMIT was applied.
  std::uint64_t row = 0;
  db::Outcome outcome = db::Outcome::Failed;
  {
    db::Transaction tx(conn);
    if (tx.ok() && conn.run("insert into `日记账` set `摘要`=?," + column + "=?,`操作员`=?,`时间`=?,`详细时间`=?",
                            {entry.summary, amount.amount->to_text(), entry.operator_name, entry.date,
                             format_local_time(0, entry.now)})) {
      // The row id is known before the COMMIT, so the read back can look the row up by it.
      row = conn.insert_id();
      outcome = tx.commit() ? db::Outcome::Done : conn.failure();
    }
  }
  // Only an unanswered commit is read back, by row id and summary. A failed insert or transaction
  // keeps Failed.
  if (outcome == db::Outcome::Unknown)
    outcome = db::resolve_unknown(conn, db::row_inserted("日记账", row, "`摘要`=?", {entry.summary}));
  result.written = outcome == db::Outcome::Done;
  result.unknown = outcome == db::Outcome::Unknown;
  // The error is taken whenever the row was not written, unknown included, so the message can
  // quote it.
  if (!result.written) result.error = conn.last_error();
  result.message = result.written   ? kJournalAdded
                   : result.unknown ? unknown_outcome_message("添加日记账", "日记账页面查看当天的账目，", result.error)
                                    : with_reason(kJournalAddFailed, result.error);
  return result;
}

std::optional<db::TextTable> read_journal_day(db::Connection& conn, const QString& day, const QStringList& columns) {
  return conn.query_table(kJournalDayQuery, {day}, columns);
}

std::optional<db::TextTable> read_journal_range(db::Connection& conn, const QString& start, const QString& end,
                                                const QStringList& columns) {
  return conn.query_table(kJournalRangeQuery, {start, end}, columns);
}
