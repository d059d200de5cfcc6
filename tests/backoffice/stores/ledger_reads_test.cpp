#include <gtest/gtest.h>

#include "backoffice/stores/journal_entry.h"
#include "backoffice/stores/points_exchange_store.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

// Years of entries: the journal's day and range reads and one card's redemptions must find their
// rows by index, not by reading every row (EXPLAIN's key and its estimate of rows read).
class LedgerReads : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = db_.connect();
    ASSERT_TRUE(c_);
    QStringList journal, redemptions;
    for (int i = 0; i < 3000; ++i) {
      const QString day = QDate(2014, 1, 1).addDays(i / 10).toString("yyyy-MM-dd");
      journal << QString("('买菜','','12.00','admin','%1','%1 10:00:00')").arg(day);
      redemptions << QString("('%1','张三','10','90','毛巾','1','%2','%2 10:00:00')").arg(100000 + i % 300).arg(day);
    }
    ASSERT_TRUE(c_->run("insert into 日记账 (摘要,收入,支出,操作员,时间,详细时间) values " + journal.join(',')));
    ASSERT_TRUE(c_->run("insert into 兑换记录 (卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,时间,详细时间) values " +
                        redemptions.join(',')));
    ASSERT_TRUE(c_->run("analyze table 日记账, 兑换记录"));
  }

  TestDatabase db_;
  std::unique_ptr<db::Connection> c_;
};

TEST_F(LedgerReads, JournalDaysAndOneCardsRedemptionsAreReadByIndex) {
  struct Case {
    QString sql;
    db::Values values;
    QString key;
    long long at_most;  // rows read
  };
  const Case cases[] = {
      {kJournalDayQuery, {QString("2014-03-01")}, "时间", 50},
      {kJournalRangeQuery, {QString("2014-03-01"), QString("2014-03-02")}, "时间", 100},
      {members::kCardRedemptionsQuery, {QString("100007")}, "卡号", 50},
  };
  for (const Case& c : cases) {
    const std::optional<QueryPlan> plan = query_plan(*c_, c.sql, c.values);
    ASSERT_TRUE(plan) << c.sql.toStdString() << ": " << c_->last_error().toStdString();
    EXPECT_EQ(plan->key, c.key) << c.sql.toStdString();
    EXPECT_LE(plan->rows, c.at_most) << c.sql.toStdString();
  }
}

}  // namespace
