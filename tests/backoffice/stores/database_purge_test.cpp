/*
 * Tests the date-range purge and the full initialisation of the business tables against a freshly
 * upgraded test database. check_purge_request turns typed text into a PurgeRequest, and only a
 * valid one lets count_rows_to_purge, purge_question and purge_rows_between reach the rows. The
 * fixture seeds bills, their drink lines and open dining tables, so the tests can check which rows
 * go and which stay. initialise_database empties every table named by initialised_tables, except
 * while a dining table is busy, and leaves the other tables as they were.
 */
#include <gtest/gtest.h>

#include "backoffice/stores/database_purge.h"
#include "core/database/schema_upgrade.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

class DatabasePurge : public ::testing::Test {
 protected:
  // Each test gets its own connection, and the schema is upgraded first; upgrade_schema returns an
  // empty text on success.
  void SetUp() override {
    conn_ = db_.connect();
    ASSERT_TRUE(conn_);
    ASSERT_EQ(upgrade_schema(conn_.get()), "");
  }
  // The argument follows "from", so a caller can add a where clause, as in count("酒水账单 where
  // 流水='held'").
  QString count(const QString& sql) { return first_value(*conn_, "select count(*) from " + sql); }
  // Each bill gets two drink lines with the same serial and date, so purging one bill should
  // remove three rows in all.
  void add_bill(const QString& serial, const QString& date) {
    ASSERT_TRUE(conn_->run("insert into 账单 (流水,时间) values (?,?)", {serial, date}));
    ASSERT_TRUE(conn_->run("insert into 酒水账单 (名称,流水,时间) values ('可乐',?,?),('雪碧',?,?)",
                           {serial, date, serial, date}));
  }
  // A table in the 使用中 state that holds a serial marks that bill as still open, and the purge must
  // keep it.
  void open_table(const QString& serial) {
    ASSERT_TRUE(conn_->run("insert into 桌台 (桌号,状态,流水) values ('一号桌','使用中',?)", {serial}));
  }
  TestDatabase db_;
  std::unique_ptr<db::Connection> conn_;
};

// Only the validation is tested here, with no database; the message is empty exactly when the
// request is valid.
TEST(PurgeRequest, TypedValuesAreCheckedBeforeAnythingIsDeleted) {
  struct Case {
    const char* table;
    const char* first;
    const char* last;
    const char* message;  // empty when valid
    const char* normalised_first;
  };
  // Dates are padded and trimmed before use, impossible dates such as February 30 are refused, and
  // neither date text nor table name can carry extra SQL, because both are checked against fixed
  // forms.
  const Case cases[] = {
      {"账单", "2013-03-01", "2013-03-31", "", "2013-03-01"},
      {"交班", "2013-03-01", "2013-03-01", "", "2013-03-01"},  // equal dates are one day
      {"日记账", "2013-3-1", "2013-03-31", "", "2013-03-01"},   // stored dates are padded
      {"兑换记录", " 2013-03-01 ", "2013-03-31", "", "2013-03-01"},
      {"账单", "2013-04-01", "2013-03-31", "[截止日期]不能小于[开始日期]", ""},
      {"账单", "", "2013-03-31", "[开始日期]不是正确的日期，日期格式为：2013-03-26", ""},
      {"账单", "2013-03-01", "2013年3月31日", "[截止日期]不是正确的日期，日期格式为：2013-03-26", ""},
      {"账单", "2013-02-30", "2013-03-31", "[开始日期]不是正确的日期，日期格式为：2013-03-26", ""},
      {"账单", "2013-03-01' or '1'='1", "2013-03-31", "[开始日期]不是正确的日期，日期格式为：2013-03-26", ""},
      {"登录", "2013-03-01", "2013-03-31", "只能按日期删除交班、日记账、账单、酒水账单和兑换记录的数据", ""},
      {"账单 where 1=1 or 时间", "2013-03-01", "2013-03-31",
       "只能按日期删除交班、日记账、账单、酒水账单和兑换记录的数据", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.first + " " + c.last);
    const PurgeRequest r = check_purge_request(QString::fromUtf8(c.table), QString::fromUtf8(c.first),
                                               QString::fromUtf8(c.last));
    EXPECT_EQ(r.message, QString::fromUtf8(c.message));
    // The normalised start date is compared only for valid requests; refused ones leave it empty.
    if (r.valid()) {
      EXPECT_EQ(r.first, QString::fromUtf8(c.normalised_first));
    }
  }
}

// Both ends included; a bill still held by a dining table stays with its lines; the lines of the
// deleted bills go with them; other tables are not touched.
TEST_F(DatabasePurge, PurgingBillsOfMarchTakesTheirLinesAndKeepsAnOpenTablesBill) {
  add_bill("1", "2013-02-28");
  add_bill("2", "2013-03-01");
  add_bill("3", "2013-03-15");
  add_bill("4", "2013-03-31");
  add_bill("5", "2013-04-01");
  add_bill("6", "2013-03-20");
  // Bill 6 falls inside March but is held by an open table, so it and its two lines survive the
  // purge.
  open_table("6");
  ASSERT_TRUE(conn_->run("insert into 交班 (时间) values ('2013-03-10')"));

  const PurgeRequest request = check_purge_request("账单", "2013-3-1", "2013-03-31");
  ASSERT_TRUE(request.valid());
  // Bills 2, 3 and 4 fall between 03-01 and 03-31 with both ends included; bill 1 is a day early,
  // bill 5 a day late and bill 6 is held.
  EXPECT_EQ(count_rows_to_purge(*conn_, request), 3u);
  EXPECT_TRUE(purge_question(request, 3).contains("【账单】从 2013-03-01 到 2013-03-31 的 3 条记录"));
  const PurgeResult r = purge_rows_between(*conn_, request);
  EXPECT_EQ(r.outcome, db::Outcome::Done);
  EXPECT_EQ(r.message, kPurgeDoneMessage);
  EXPECT_EQ(r.rows, 3u);
  EXPECT_EQ(first_value(*conn_, "select group_concat(流水 order by 流水) from 账单"), "1,5,6");
  EXPECT_EQ(first_value(*conn_, "select group_concat(distinct 流水 order by 流水) from 酒水账单"), "1,5,6");
  // Three bills with two lines each are left, so 6 drink lines remain; the shift row on 03-10
  // shows other tables are untouched.
  EXPECT_EQ(count("酒水账单"), "6");
  EXPECT_EQ(count("交班"), "1");
}

TEST_F(DatabasePurge, EachJournalTablePurgesItsOwnRowsOnly) {
  for (const QString& table : purgeable_tables()) {
    SCOPED_TRACE(table.toStdString());
    for (const char* date : {"2013-02-28", "2013-03-01", "2013-03-31", "2013-04-01"})
      ASSERT_TRUE(conn_->run("insert into `" + table + "` (时间) values (?)", {date}));
  }
  // The held line on 2013-03-05 is inside the range, yet it must survive the purge of 酒水账单 and not
  // be counted in its two purged rows.
  open_table("held");
  ASSERT_TRUE(conn_->run("insert into 酒水账单 (流水,时间) values ('held','2013-03-05')"));
  for (const QString& table : purgeable_tables()) {
    SCOPED_TRACE(table.toStdString());
    // Every table gets the same four dates, and in each one only 03-01 and 03-31 fall inside the
    // range.
    const PurgeResult r = purge_rows_between(*conn_, check_purge_request(table, "2013-03-01", "2013-03-31"));
    EXPECT_EQ(r.outcome, db::Outcome::Done) << r.message.toStdString();
    EXPECT_EQ(r.rows, 2u);
    EXPECT_EQ(first_value(*conn_, "select group_concat(时间 order by 时间) from `" + table + "` where 时间<>'2013-03-05'"),
              "2013-02-28,2013-04-01");
  }
  EXPECT_EQ(count("酒水账单 where 流水='held'"), "1") << "the lines of an open table's bill stay";
}

// The empty start date makes the request invalid, so the purge is refused before any delete, even
// for rows far outside the range.
TEST_F(DatabasePurge, AnInvalidRequestDeletesNothing) {
  ASSERT_TRUE(conn_->run("insert into 账单 (时间) values ('2013-03-01'),('0100-01-01')"));
  const PurgeResult r = purge_rows_between(*conn_, check_purge_request("账单", "", "2013-03-31"));
  EXPECT_EQ(r.outcome, db::Outcome::Refused);
  EXPECT_EQ(count("账单"), "2");
}

class DatabaseInit : public DatabasePurge {
 protected:
  // Each initialised table is emptied and then gets exactly one row with id 7, so a later count of
  // 1 means initialisation did not touch it.
  void seed_every_table() {
    for (const QString& table : initialised_tables()) {
      ASSERT_TRUE(conn_->run("delete from `" + table + "`"));
      ASSERT_TRUE(conn_->run("insert into `" + table + "` (id) values (7)")) << conn_->last_error().toStdString();
    }
  }
  // These tables must keep their rows through initialisation; their counts are joined into one
  // text to compare before and after.
  QString kept_counts() {
    QStringList counts;
    for (const char* table : {"登录", "设置", "桌台", "桌台分类", "大类", "刷新", "2014"})
      counts << first_value(*conn_, QString("select count(*) from `%1`").arg(table));
    return counts.join(",");
  }
};

TEST_F(DatabaseInit, EmptiesTheTenBusinessTablesAndNumbersNewRowsFromOne) {
  seed_every_table();
  ASSERT_TRUE(conn_->run("insert into 桌台 (桌号) values ('一号桌')"));
  ASSERT_TRUE(conn_->run("insert into 桌台分类 (分类) values ('大厅')"));
  const QString kept = kept_counts();

  const PurgeResult r = initialise_database(*conn_);
  EXPECT_EQ(r.outcome, db::Outcome::Done) << r.message.toStdString();
  EXPECT_EQ(r.message, kInitDoneMessage);
  for (const QString& table : initialised_tables()) EXPECT_EQ(count("`" + table + "`"), "0") << table.toStdString();
  EXPECT_EQ(kept_counts(), kept);
  // The first new goods row gets id 1, which shows that initialisation also resets the
  // auto-increment counter.
  ASSERT_TRUE(conn_->run("insert into 商品 (名称) values ('新商品')"));
  EXPECT_EQ(conn_->insert_id(), 1u);
}

TEST_F(DatabaseInit, IsRefusedWhileATableIsInUseOrOvertime) {
  for (const char* busy : {"使用中", "超时了"}) {
    SCOPED_TRACE(busy);
    ASSERT_TRUE(conn_->run("delete from 桌台"));
    seed_every_table();
    // Either busy state on a single table is enough to refuse, and then every seeded row must
    // still be there.
    ASSERT_TRUE(conn_->run("insert into 桌台 (桌号,状态,流水) values ('一号桌',?,'7')", {busy}));
    const PurgeResult r = initialise_database(*conn_);
    EXPECT_EQ(r.outcome, db::Outcome::Refused);
    EXPECT_EQ(r.message, kInitRefusedMessage);
    for (const QString& table : initialised_tables())
      EXPECT_EQ(count("`" + table + "`"), "1") << table.toStdString();
  }
}

}  // namespace
