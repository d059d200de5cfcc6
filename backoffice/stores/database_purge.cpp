#include "backoffice/stores/database_purge.h"
#include "core/state/failure_text.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// A bill is held while a dining table carries its serial (in use, overtime or reserved).
const char* const kNotHeldBill = "(流水 is null or 流水 not in (select 流水 from 桌台 where 流水<>''))";

PurgeResult failed(const QString& detail) {
  return {db::Outcome::Failed, with_reason(QString::fromUtf8(kPurgeFailedMessage), detail), 0};
}

}  // namespace

const QStringList& initialised_tables() {
  static const QStringList tables{"分类", "锅底", "会员", "交班", "酒水账单", "日记账", "商品", "账单", "兑换记录", "二消表"};
  return tables;
}

PurgeResult initialise_database(db::Connection& conn) {
  auto fail = [&](const QString& error) {
    return PurgeResult{db::Outcome::Failed, "数据库初始化失败：" + error, 0};
  };
  {
    db::Transaction tx(conn);
    if (!tx.ok()) return fail(conn.last_error());
    // Locking every table row keeps another terminal from opening a table until we are done.
    const auto tables = conn.query("select 状态 from 桌台 for update");
    if (!tables) return fail(conn.last_error());
    for (const db::Row& t : tables->rows)
      if (t["状态"] == "使用中" || t["状态"] == "超时了")
        return {db::Outcome::Refused, QString::fromUtf8(kInitRefusedMessage), 0};
    // DELETE, not TRUNCATE: TRUNCATE commits on its own and could not be taken back.
    for (const QString& table : initialised_tables())
      if (!conn.run("delete from `" + table + "`")) return fail(conn.last_error());
    if (!tx.commit()) return fail(conn.last_error());
  }
  // As TRUNCATE did, new rows are numbered from 1 again (InnoDB takes the next free number
  // when a row was added meanwhile). A failure here leaves higher numbers only.
  for (const QString& table : initialised_tables()) conn.run("alter table `" + table + "` auto_increment=1");
  return {db::Outcome::Done, QString::fromUtf8(kInitDoneMessage), 0};
}

const QStringList& purgeable_tables() {
  static const QStringList tables{"交班", "日记账", "账单", "酒水账单", "兑换记录"};
  return tables;
}

std::optional<QString> normalise_typed_date(const QString& typed) {
  static const QRegularExpression form(R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})\s*$)");
  const auto m = form.match(typed);
  if (!m.hasMatch()) return std::nullopt;
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return std::nullopt;
  return d.toString("yyyy-MM-dd");
}

PurgeRequest check_purge_request(const QString& table, const QString& typed_first, const QString& typed_last) {
  PurgeRequest r;
  r.table = table;
  if (!purgeable_tables().contains(table)) {
    r.message = "只能按日期删除交班、日记账、账单、酒水账单和兑换记录的数据";
    return r;
  }
  const auto first = normalise_typed_date(typed_first);
  const auto last = normalise_typed_date(typed_last);
  if (!first || !last) {
    r.message = QString("[%1]不是正确的日期，日期格式为：2013-03-26").arg(!first ? "开始日期" : "截止日期");
    return r;
  }
  if (*first > *last) {
    r.message = QString::fromUtf8(kDateOrderMessage);
    return r;
  }
  r.first = *first;
  r.last = *last;
  return r;
}

namespace {
// The condition on the purged table's rows; the table name is one of the five, never typed text.
QString purge_condition(const QString& table) {
  QString where = "时间 between ? and ?";
  if (table == "账单" || table == "酒水账单") where += " and " + QString::fromUtf8(kNotHeldBill);
  return where;
}
}  // namespace

std::optional<std::uint64_t> count_rows_to_purge(db::Connection& conn, const PurgeRequest& request) {
  if (!request.valid()) return std::nullopt;
  const auto r = conn.query("select count(*) as n from `" + request.table + "` where " +
                                purge_condition(request.table),
                            {request.first, request.last});
  if (!r) return std::nullopt;
  return r->first("n").toULongLong();
}

PurgeResult purge_rows_between(db::Connection& conn, const PurgeRequest& request) {
  if (!request.valid()) return {db::Outcome::Refused, request.message, 0};
  const db::Values range{request.first, request.last};
  std::uint64_t deleted = 0;
  {
    db::Transaction tx(conn);
    if (!tx.ok()) return failed(conn.last_error());
    if (request.table == "账单" &&
        !conn.run("delete l from 酒水账单 l join 账单 b on b.流水=l.流水 where b.时间 between ? and ? and "
                  "(b.流水 not in (select 流水 from 桌台 where 流水<>''))",
                  range))
      return failed(conn.last_error());
    if (!conn.run("delete from `" + request.table + "` where " + purge_condition(request.table), range))
      return failed(conn.last_error());
    deleted = conn.affected_rows();
    if (!tx.commit()) return failed(conn.last_error());
  }
  return {db::Outcome::Done, QString::fromUtf8(kPurgeDoneMessage), deleted};
}

QString purge_question(const PurgeRequest& request, std::uint64_t rows) {
  return QString("你确实要删除【%1】从 %2 到 %3 的 %4 条记录吗？删除后将无法恢复！\r\n\r\n【建议先备份】,请谨慎操作！！")
      .arg(request.table, request.first, request.last)
      .arg(rows);
}
