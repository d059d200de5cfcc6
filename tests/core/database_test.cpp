#include <QFile>
#include <QTableView>

#include "core/database/list_read.h"
#include "core/database/schema_upgrade.h"
#include "core/database/second_consumption_template.h"
#include "core/state/program_connection.h"
#include "core/kit/list_view.h"
#include "gbk.h"
#include "ini_file.h"
#include "program_fixture.h"
#include "test_helpers.h"

namespace {

QStringList columnsOf(db::Connection& c, const QString& table) {
  QStringList names;
  if (auto r = c.query("show columns from `" + table + "`"))
    for (const db::Row& row : r->rows) names << row["Field"];
  return names;
}

}  // namespace

using SchemaUpgrade = ProgramTest;

TEST_F(SchemaUpgrade, FreshDatabaseGetsTablesSeedsAndDefaultsOnceOnly) {
  connect_program();
  auto c = database->connect();
  EXPECT_EQ(columnsOf(*c, "二消表"),
            QStringList({"id", "名称", "数量", "单价", "编号", "自动编号", "时间", "锅底编号"}));
  EXPECT_EQ(columnsOf(*c, "2014"), QStringList({"id"}));
  EXPECT_EQ(first_value(*c, "select count(*) from 大类 where 类='会员类型'"), "1");
  EXPECT_EQ(first_value(*c, "select group_concat(名称 order by id) from 分类 where 类型='会员类型'"),
            "免费会员,普通会员,高级会员,VIP会员,黄金会员");
  EXPECT_TRUE(columnsOf(*c, "会员").contains("会员类型"));
  EXPECT_TRUE(columnsOf(*c, "酒水账单").contains("锅底编号"));
  for (const char* col : {"无限库存", "二消模板", "锅底", "新版提示", "抽奖"})
    EXPECT_TRUE(columnsOf(*c, "设置").contains(col)) << col;
  for (const char* col : {"备注", "清台备注"}) EXPECT_TRUE(columnsOf(*c, "账单").contains(col)) << col;
  EXPECT_EQ(first_value(*c, "select 锅底 from 设置 where id=1"), "10|是");
  EXPECT_EQ(first_value(*c, "select 抽奖 from 设置 where id=1"), "1,2|-1|2,3,4");
  EXPECT_EQ(first_value(*c, "select 二消模板 from 设置 where id=1"), default_second_consumption_template());
  // 账单.锅底 keeps its cents: the shipped column is wider than the one the upgrade would add.
  EXPECT_EQ(first_value(*c, "select column_type from information_schema.columns where table_schema=database() "
                    "and table_name='账单' and column_name='锅底'"),
            "decimal(50,2)");

  // A user's changes survive the next connect, and nothing is seeded twice.
  ASSERT_TRUE(c->run("update 设置 set 锅底='20|否', 二消模板='我的模板', 抽奖='1|1|1' where id=1"));
  connect_program();
  EXPECT_EQ(first_value(*c, "select 锅底 from 设置 where id=1"), "20|否");
  EXPECT_EQ(first_value(*c, "select 二消模板 from 设置 where id=1"), "我的模板");
  EXPECT_EQ(first_value(*c, "select 抽奖 from 设置 where id=1"), "1|1|1");
  EXPECT_EQ(first_value(*c, "select count(*) from 分类"), "5");
  EXPECT_EQ(first_value(*c, "select count(*) from 大类"), "3");
}

// The start-up reads what is there and changes nothing on a database that is up to date: every
// table it changes must be among those it reads, or each start pays for a failing ALTER.
TEST_F(SchemaUpgrade, AnUpToDateDatabaseIsOnlyRead) {
  connect_program();
  auto c = database->connect();
  ASSERT_TRUE(upgrade_schema(c.get()).isEmpty());
  const auto changes = [&] {
    return first_value(*c, "select sum(variable_value) from information_schema.session_status where variable_name in "
                           "('COM_ALTER_TABLE','COM_CREATE_TABLE','COM_CREATE_INDEX')");
  };
  const QString before = changes();
  EXPECT_TRUE(upgrade_schema(c.get()).isEmpty());
  EXPECT_EQ(changes(), before);
}

TEST_F(SchemaUpgrade, TemplateIsWrittenOnlyWhenItsColumnIsNew) {
  auto c = database->connect();
  connect_program();
  ASSERT_TRUE(c->run("alter table 设置 drop column 二消模板"));
  ASSERT_TRUE(c->run("update 设置 set 锅底='8|否' where id=1"));
  connect_program();
  EXPECT_EQ(first_value(*c, "select 二消模板 from 设置 where id=1"), default_second_consumption_template());
  EXPECT_EQ(first_value(*c, "select 锅底 from 设置 where id=1"), "8|否");
}

TEST(SecondConsumptionTemplate, ThirtyLinesOf820GbkBytes) {
  const QString t = default_second_consumption_template();
  const QStringList lines = t.split("\r\n");
  ASSERT_EQ(lines.size(), 30);
  EXPECT_EQ(gbk::encode(t).size(), 820);
  EXPECT_FALSE(t.endsWith("\r\n"));
  EXPECT_EQ(lines[1], QString(31, '='));
  EXPECT_EQ(lines[3], QString(31, '-') + " ");
  EXPECT_EQ(lines[10], "老人价格: $老人价格$ × $老人$");
  EXPECT_EQ(lines[20], "名称        数量       价格");
  EXPECT_EQ(lines[29], "         模版可自行修改");
}

using Connecting = ProgramTest;

TEST_F(Connecting, MissingIpIniIsCreatedWithTheLocalAddress) {
  QFile::remove(run_folder->file("ip.ini"));
  connect_program();
  QFile f(run_folder->file("ip.ini"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), gbk::encode("[配置]\r\nip=127.0.0.1\r\n"));
}

TEST_F(Connecting, WrongHostLeavesNoConnectionAndEmptyLists) {
  write_ini_value("配置", "ip", "127.0.0.2", run_folder->file("ip.ini"));
  qputenv("BUFFETPOS_DB_PORT_SAVED", qgetenv("BUFFETPOS_DB_PORT"));
  qputenv("BUFFETPOS_DB_PORT", "1");  // nothing listens there
  connect_and_upgrade_db();
  qputenv("BUFFETPOS_DB_PORT", qgetenv("BUFFETPOS_DB_PORT_SAVED"));
  EXPECT_EQ(state().db_connection, nullptr);
  EXPECT_FALSE(program_connection_open());
  QTableView list;
  list_set_columns(&list, {"姓名"});
  list_append_row(&list);
  // What a window does without a connection: no read, an empty list.
  EXPECT_EQ(fill_list(&list, std::nullopt), 0);
  EXPECT_EQ(list_row_count(&list), 0);
}

TEST_F(Connecting, TypedTextRoundTripsUnchanged) {
  connect_program();
  db::Connection& c = *state().db_connection;
  const QStringList awkward = {"O'Brien", "back\\slash", "運", "運'", "\\'; drop table 登录; --", "表\\", "50%_x"};
  for (const QString& text : awkward) {
    ASSERT_TRUE(c.run("insert into 日记账 (摘要, 收入) values (?, ?)", {text, "1.00"})) << text;
    auto back = c.query("select 摘要 from 日记账 where 摘要=?", {text});
    ASSERT_TRUE(back && back->size() == 1) << text;
    EXPECT_EQ(back->first("摘要"), text);
  }
  EXPECT_EQ(first_value(c, "select count(*) from 日记账"), QString::number(awkward.size()));
  EXPECT_EQ(first_value(c, "select count(*) from 登录"), "1");
  auto like = c.query("select count(*) as n from 日记账 where 摘要 like ?", {db::Value::like("%", "50%_", "%")});
  ASSERT_TRUE(like);
  EXPECT_EQ(like->first("n"), "1");
}

TEST_F(Connecting, FailedStatementsReportFailureAndTransactionsRollBack) {
  connect_program();
  db::Connection& c = *state().db_connection;
  EXPECT_FALSE(c.run("update 没有的表 set a='1'"));
  EXPECT_FALSE(c.last_error().isEmpty());
  {
    db::Transaction t(c);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE(c.run("insert into 交班 (流水, 收入) values ('1', '9.00')"));
  }  // no commit: rolled back
  EXPECT_EQ(first_value(c, "select count(*) from 交班"), "0");
  {
    db::Transaction t(c);
    ASSERT_TRUE(c.run("insert into 交班 (流水, 收入) values ('2', '9.00')"));
    EXPECT_TRUE(t.commit());
  }
  auto other = database->connect();
  EXPECT_EQ(first_value(*other, "select 流水 from 交班"), "2");
  // An UPDATE that changes nothing still reports the row it matched.
  ASSERT_TRUE(c.run("update 交班 set 收入='9.00' where 流水='2'"));
  EXPECT_EQ(c.affected_rows(), 1u);
}

TEST_F(Connecting, FillListTakesColumnsInTheGivenOrderWithNullsEmpty) {
  connect_program();
  db::Connection& c = *state().db_connection;
  ASSERT_TRUE(c.run("insert into 会员 (卡号, 姓名, 手机) values ('001', '张三', NULL), ('002', '李四', '138')"));
  QTableView list;
  list_set_columns(&list, {"手机", "卡号", "不存在"});
  list_append_row(&list);  // old rows go
  const int n = fill_list(&list, db::read_list(c, "会员", {"手机", "姓名", "卡号"}, "order by 卡号"));
  ASSERT_EQ(n, 2);
  ASSERT_EQ(list_row_count(&list), 2);
  EXPECT_EQ(list_cell(&list, 1, 1), "");
  EXPECT_EQ(list_cell(&list, 1, 2), "张三");
  EXPECT_EQ(list_cell(&list, 1, 3), "001");
  EXPECT_EQ(list_cell(&list, 2, 1), "138");
  EXPECT_EQ(fill_list(&list, db::read_list(c, "没有", {"x"})), 0);
  EXPECT_EQ(list_row_count(&list), 0);
}

TEST_F(SchemaUpgrade, FailuresOtherThanAlreadyThereAreReported) {
  connect_program();
  EXPECT_EQ(upgrade_schema(state().db_connection.get()), "") << "an up-to-date database upgrades quietly";
  auto c = database->connect();
  ASSERT_TRUE(c->run("drop table 酒水账单"));
  const QString errors = upgrade_schema(state().db_connection.get());
  EXPECT_TRUE(errors.contains("酒水账单")) << errors;
}

TEST_F(SchemaUpgrade, AnInterruptedUpgradeIsCompletedAtTheNextStart) {
  connect_program();
  auto c = database->connect();
  // Starts that died halfway through a step: the table made but not its columns; the marker of
  // the member types there but not their column; two of the five types seeded but not the marker;
  // a setting's column added but not its default.
  ASSERT_TRUE(c->run("drop table 二消表"));
  ASSERT_TRUE(c->run("CREATE TABLE `二消表` (`id` bigint(20) NOT NULL AUTO_INCREMENT, PRIMARY KEY (`id`)) ENGINE=InnoDB"));
  ASSERT_TRUE(c->run("alter table 会员 drop column 会员类型"));
  connect_program();
  EXPECT_EQ(columnsOf(*c, "二消表"),
            QStringList({"id", "名称", "数量", "单价", "编号", "自动编号", "时间", "锅底编号"}));
  EXPECT_TRUE(columnsOf(*c, "会员").contains("会员类型"));
  ASSERT_TRUE(c->run("insert into 二消表 (名称,数量,单价,编号,自动编号) values ('啤酒','1','4.5',1,'20260304050607')"))
      << "lines can be written again";

  ASSERT_TRUE(c->run("drop table `2014`"));
  ASSERT_TRUE(c->run("delete from 分类 where 名称 in ('高级会员','VIP会员','黄金会员')"));
  ASSERT_TRUE(c->run("alter table 设置 drop column 抽奖"));
  ASSERT_TRUE(c->run("alter table 设置 add (抽奖 text(0))"));
  connect_program();
  EXPECT_EQ(first_value(*c, "select group_concat(名称 order by id) from 分类 where 类型='会员类型'"),
            "免费会员,普通会员,高级会员,VIP会员,黄金会员");
  EXPECT_EQ(first_value(*c, "select count(*) from 大类 where 类='会员类型'"), "1");
  EXPECT_EQ(columnsOf(*c, "2014"), QStringList({"id"}));
  EXPECT_EQ(first_value(*c, "select 抽奖 from 设置 where id=1"), "1,2|-1|2,3,4");
  EXPECT_EQ(upgrade_schema(state().db_connection.get()), "");

  // A seeding that failed is reported and leaves the marker unmade, so the next start seeds.
  ASSERT_TRUE(c->run("drop table `2014`"));
  ASSERT_TRUE(c->run("delete from 分类 where 类型='会员类型'"));
  ASSERT_TRUE(c->run("rename table 分类 to 分类_暂时"));
  EXPECT_FALSE(upgrade_schema(state().db_connection.get()).isEmpty());
  EXPECT_EQ(first_value(*c, "select count(*) from information_schema.tables where table_schema=database() "
                            "and table_name='2014'"),
            "0");
  ASSERT_TRUE(c->run("rename table 分类_暂时 to 分类"));
  EXPECT_EQ(upgrade_schema(state().db_connection.get()), "");
  EXPECT_EQ(first_value(*c, "select count(*) from 分类 where 类型='会员类型'"), "5");
}

TEST_F(SchemaUpgrade, TheIndexesStatementsNeedAreAddedToAnExistingDatabaseOnce) {
  auto c = database->connect();
  // A database of an older program: the indexes the front desk's statements and the ledger and
  // members pages' reads need are missing.
  for (const char* sql : {"alter table 桌台 drop index 流水, drop index 区位, drop index 桌号", "alter table 交班 drop index 流水",
                          "alter table 交班 drop index 操作员交班状态", "alter table 账单 drop index 流水, drop index 时间",
                          "alter table 日记账 drop index 时间", "alter table 兑换记录 drop index 卡号"})
    ASSERT_TRUE(c->run(sql)) << sql;
  // One the shop made itself under another name already serves.
  ASSERT_TRUE(c->run("alter table 酒水账单 drop index 流水, add index 我的索引 (流水, 名称)"));
  const QString indexes =
      "select group_concat(concat(table_name,'.',index_name,':',column_name) order by table_name,index_name,seq_in_index)"
      " from information_schema.statistics where table_schema=database() and index_name<>'PRIMARY'"
      " and table_name in ('桌台','交班','账单','酒水账单','二消表','日记账','兑换记录')";
  connect_program();
  const QString after = first_value(*c, indexes);
  for (const char* index : {"桌台.流水:流水", "桌台.区位:区位", "桌台.区位:桌号", "桌台.桌号:桌号", "交班.流水:流水", "交班.操作员交班状态:操作员", "交班.操作员交班状态:交班状态",
                            "账单.流水:流水", "账单.时间:时间", "二消表.自动编号:自动编号", "酒水账单.我的索引:流水",
                            "日记账.时间:时间", "兑换记录.卡号:卡号"})
    EXPECT_TRUE(after.split(',').contains(index)) << index << " in " << after.toStdString();
  EXPECT_FALSE(after.contains("酒水账单.流水")) << after.toStdString();
  connect_program();
  EXPECT_EQ(first_value(*c, indexes), after) << "a second start adds nothing";
  EXPECT_EQ(upgrade_schema(state().db_connection.get()), "");
}

// A database of an older program gets the mark of whether a line's goods left stock once, as
// the shipped schema has it; the lines already there keep no mark.
TEST_F(SchemaUpgrade, TheStockMarkOfOrderLinesIsAddedToAnExistingDatabaseOnce) {
  auto c = database->connect();
  const QString column_type = "select column_type from information_schema.columns where table_schema=database() "
                              "and table_name='酒水账单' and column_name='出库'";
  const QString shipped = first_value(*c, column_type);
  ASSERT_TRUE(c->run("alter table 酒水账单 drop column 出库"));
  ASSERT_TRUE(c->run("insert into 酒水账单 (名称,数量,流水,商品编号) values ('啤酒','3','20260304050607','1')"));
  connect_program();
  EXPECT_EQ(columnsOf(*c, "酒水账单").count("出库"), 1);
  EXPECT_EQ(first_value(*c, column_type), shipped);
  EXPECT_EQ(first_value(*c, "select 出库 is null from 酒水账单"), "1");
  connect_program();
  EXPECT_EQ(columnsOf(*c, "酒水账单").count("出库"), 1) << "a second start adds nothing";
  EXPECT_EQ(upgrade_schema(state().db_connection.get()), "");
}

TEST_F(SchemaUpgrade, OneOperatorsOpenShiftRowsAreLockedWithoutTheOthers) {
  connect_program();
  auto first = database->connect();
  auto other = database->connect();
  ASSERT_TRUE(other->run("set innodb_lock_wait_timeout=1"));
  ASSERT_TRUE(other->run("insert into 交班 (流水,操作员,交班状态,收入) values ('20260304050608','乙','0','6.00')"));
  db::Transaction t(*first);
  ASSERT_TRUE(first->run("insert into 交班 (流水,操作员,交班状态,收入) values ('20260304050607','甲','0','5.00')"));
  ASSERT_TRUE(first->query("select 收入,支出 from 交班 where 交班状态='0' and 操作员='甲' for update"));
  // The hand-over's locking read of one operator passes another's rows by on the index.
  EXPECT_TRUE(other->query("select 收入,支出 from 交班 where 交班状态='0' and 操作员='乙' for update").has_value())
      << other->last_error();
}

namespace {
using TransactionPackets = ProgramTest;
}  // namespace

// A transaction's beginning travels with its first statement and the change counter with its
// COMMIT; what fails in a shared packet fails the transaction as a whole.
TEST_F(TransactionPackets, BeginAndCounterShareTheirNeighboursPacketsAndFailWithThem) {
  auto c = database->connect();
  ASSERT_TRUE(c && c->run("insert into 桌台 (编号,桌号,区位) values (1,'A1','一区')"));
  const auto refresh = [&] { return first_value(*c, "select 刷新 from 刷新 where id=1"); };
  const QString before = refresh();
  const std::uint64_t trips = c->round_trips();
  {
    db::Transaction t(*c);
    ASSERT_TRUE(c->run("update 桌台 set 状态='使用中' where 编号=1"));
    ASSERT_TRUE(c->run_ahead("update 刷新 set 刷新=刷新+1 where id=1"));
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(c->round_trips() - trips, 2u);
  EXPECT_EQ(first_value(*c, "select 状态 from 桌台 where 编号=1"), "使用中");
  EXPECT_EQ(refresh().toInt(), before.toInt() + 1);

  // Given up before any statement: nothing is sent at all.
  const std::uint64_t idle = c->round_trips();
  { db::Transaction t(*c); }
  EXPECT_EQ(c->round_trips(), idle);

  // The counter's statement fails in the COMMIT's packet: nothing of the transaction stays.
  {
    db::Transaction t(*c);
    ASSERT_TRUE(c->run("update 桌台 set 状态='停用中' where 编号=1"));
    ASSERT_TRUE(c->run_ahead("update 刷新 set 没有这列=1 where id=1"));
    EXPECT_FALSE(t.commit());
    EXPECT_EQ(c->failure(), db::Outcome::Failed);
  }
  EXPECT_EQ(first_value(*c, "select 状态 from 桌台 where 编号=1"), "使用中");
  // A first statement that fails has begun the transaction with it; it rolls back whole.
  {
    db::Transaction t(*c);
    EXPECT_FALSE(c->run("update 没有这表 set a=1"));
    EXPECT_TRUE(c->in_transaction());
  }
  EXPECT_FALSE(c->in_transaction());
  EXPECT_TRUE(c->run("update 桌台 set 状态='虚席以待' where 编号=1"));
}

// A batch is one packet: each statement's rows matched, insert id and rows come back, so that its
// checks are made before the COMMIT; the server stops at the first that fails and the
// transaction fails whole. Outside a transaction nothing is sent.
TEST_F(TransactionPackets, ABatchIsOneRoundTripWithEachStatementsAnswer) {
  auto c = database->connect();
  ASSERT_TRUE(c && c->run("insert into 桌台 (编号,桌号,区位) values (1,'A1','一区'),(2,'A2','一区')"));
  const std::uint64_t trips = c->round_trips();
  {
    db::Transaction t(*c);
    const auto steps = c->run_batch({{"update 桌台 set 状态='使用中' where 区位=?", {"一区"}},
                                     {"insert into 交班 (流水,收入) values (?,'5')", {"S1"}},
                                     {"select 桌号 from 桌台 where 编号 in (?,?) order by 编号", {1, 2}},
                                     {"update 桌台 set 状态=状态 where 编号=?", {9}}});
    ASSERT_TRUE(steps) << c->last_error();
    ASSERT_EQ(steps->size(), 4u);
    EXPECT_EQ((*steps)[0].affected, 2u);
    EXPECT_GT((*steps)[1].insert_id, 0u);
    ASSERT_EQ((*steps)[2].rows.size(), 2);
    EXPECT_EQ((*steps)[2].rows.rows[1]["桌号"], "A2");
    EXPECT_EQ((*steps)[3].affected, 0u);
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(c->round_trips() - trips, 2u);
  EXPECT_EQ(first_value(*c, "select count(*) from 交班 where 流水='S1'"), "1");

  {
    db::Transaction t(*c);
    EXPECT_FALSE(c->run_batch({{"update 桌台 set 状态='停用中' where 编号=?", {1}},
                               {"update 没有这表 set a=1", {}},
                               {"update 桌台 set 状态='停用中' where 编号=?", {2}}}));
    EXPECT_EQ(c->failure(), db::Outcome::Failed);
  }
  EXPECT_EQ(first_value(*c, "select group_concat(状态 order by 编号) from 桌台"), "使用中,使用中");
  const std::uint64_t outside = c->round_trips();
  EXPECT_FALSE(c->run_batch({{"update 桌台 set 状态='停用中' where 编号=?", {1}}}));
  EXPECT_EQ(c->round_trips(), outside);
}
