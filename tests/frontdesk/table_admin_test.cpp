/*
 * Tests the table administration writes that add, modify and delete 桌台 rows, and the page built on
 * them. The fixture logs in as admin and seeds three tables, one of them in use, and value() reads
 * through a separate terminal connection. Each write is checked by its result code, by the rows,
 * and by the 刷新 counter, which rises only on a successful write. Threads on extra connections show
 * that the DELETE checks the state itself and that two adds of one name make one row. Page tests
 * trigger toolbar buttons and expect each message in order.
 */
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <chrono>
#include <thread>

#include "commit_forwarder.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/shell_state.h"
#include "core/state/program_clock.h"
#include "frontdesk/floor/table_admin_page.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/table_admin.h"
#include "program_fixture.h"
#include "ui_TableAdminPage.h"

namespace {

class TableAdminTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    terminal = database->connect();
    ASSERT_TRUE(terminal->run("update 设置 set 帮助提示='否' where id=1"));
    ASSERT_TRUE(terminal->run("insert into 桌台 (桌号,区位,状态,流水) values ('一楼01','一区','虚席以待',''),"
                              "('一楼02','一区','使用中','20261212183005'),('二楼01','二区','虚席以待','')"));
  }
  // The window is destroyed first, then page registrations are cleared and deferred deletes
  // delivered, so no widget outlives the fixture; the terminal connection goes last.
  void TearDown() override {
    window.reset();
    clear_main_window_registrations();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    terminal.reset();
    ProgramTest::TearDown();
  }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(*terminal, sql, values); }
  QString id_of(const QString& name) { return value("select 编号 from 桌台 where 桌号=?", {name}); }
  // Lists every table as name@area in id order, one string to compare before and after.
  QString tables() { return value("select group_concat(concat(桌号,'@',区位) order by 编号) from 桌台"); }

  // Registers only the table admin page on a fresh window and stops its clock so no timer fires
  // during a test.
  TableAdminPage& open_page() {
    clear_main_window_registrations();
    register_table_admin_page();
    window = std::make_unique<MainWindow>();
    window->clock()->stop();
    window->show();
    window->open_page(MainPage::Tables);
    return *TableAdminPage::of(*window);
  }
  static QStringList captions(QListWidget* list) {
    QStringList c;
    for (int i = 0; i < list->count(); ++i) c << list->item(i)->text();
    return c;
  }

  std::unique_ptr<db::Connection> terminal;
  std::unique_ptr<MainWindow> window;
};

TEST_F(TableAdminTest, WritesCheckNamesAndTables) {
  db::Connection& c = *state().db_connection;
  const QString before = tables();
  // Refusals first: nothing changes.
  EXPECT_EQ(add_table(c, "一楼01", "二区"), TableAdminResult::Duplicate) << "a name of another area";
  EXPECT_EQ(add_table(c, "", "一区"), TableAdminResult::EmptyName);
  EXPECT_EQ(modify_table(c, id_of("一楼01"), "", "一区"), TableAdminResult::EmptyName);
  EXPECT_EQ(modify_table(c, id_of("一楼01"), "二楼01", "一区"), TableAdminResult::Duplicate);
  EXPECT_EQ(modify_table(c, "", "一楼09", "一区"), TableAdminResult::NoTable);
  // An id carrying SQL text matches no row and is treated as no table.
  EXPECT_EQ(modify_table(c, "1 or 1=1", "一楼09", "一区"), TableAdminResult::NoTable);
  EXPECT_EQ(modify_table(c, "9999", "一楼09", "一区"), TableAdminResult::NoTable);
  EXPECT_EQ(delete_table(c, ""), TableAdminResult::NoTable);
  EXPECT_EQ(add_table(c, QString::fromUtf8("桌😀"), "一区"), TableAdminResult::Unstorable);
  EXPECT_EQ(modify_table(c, id_of("一楼01"), "一楼01", QString(51, QChar(0x533A))), TableAdminResult::Unstorable);
  EXPECT_EQ(table_text_refusal(QString::fromUtf8("桌😀"), "一区"), QString::fromUtf8("桌号含有不能保存的字符：😀"));
  EXPECT_EQ(table_text_refusal("一楼01", QString(51, QChar(0x533A))), "区域的内容太长，最多50个字符");
  EXPECT_EQ(tables(), before);
  EXPECT_EQ(value("select 刷新 from 刷新"), "1") << "a refusal raises nothing";

  // Its own name is no duplicate: a table may change area and keep its name.
  EXPECT_EQ(modify_table(c, id_of("一楼01"), "一楼01", "三区"), TableAdminResult::Done);
  EXPECT_EQ(add_table(c, "三楼'01", "三区"), TableAdminResult::Done);
  // A new table starts free, with 时间 "100年1月1日" and no serial, and the quote in the name is stored
  // as written.
  EXPECT_EQ(value("select concat_ws('|',状态,时间,流水) from 桌台 where 桌号=?", {"三楼'01"}), "虚席以待|100年1月1日|");
  EXPECT_EQ(tables(), "一楼01@三区,一楼02@一区,二楼01@二区,三楼'01@三区");
  // The two successful writes above raised the counter from 1 to 3.
  EXPECT_EQ(value("select 刷新 from 刷新"), "3");

  // A table in use, overtime or holding a serial keeps its row (and its bill its way to be settled
  // and its deposit returned); a free one, a reserved one and a disabled one are deleted; a second
  // delete finds nothing.
  ASSERT_TRUE(terminal->run("insert into 账单 (流水,桌号,现金消费,结算) values ('20261212183005','一楼02','50.00','0')"));
  ASSERT_TRUE(terminal->run("insert into 桌台 (桌号,区位,状态,流水) values ('超时01','一区','超时了','20261212183006'),"
                            "('留号01','一区','虚席以待','20261212183007'),('预留01','一区','预留中',''),"
                            "('停用01','一区','停用中','')"));
  const struct {
    const char* table;
    TableAdminResult first, second;
  } deletes[] = {
      {"一楼02", TableAdminResult::InUse, TableAdminResult::InUse},
      {"超时01", TableAdminResult::InUse, TableAdminResult::InUse},
      {"留号01", TableAdminResult::InUse, TableAdminResult::InUse},
      {"预留01", TableAdminResult::Done, TableAdminResult::NoTable},
      {"停用01", TableAdminResult::Done, TableAdminResult::NoTable},
  };
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.table);
    const QString id = id_of(d.table);
    const QString counter = value("select 刷新 from 刷新");
    EXPECT_EQ(delete_table(c, id), d.first);
    EXPECT_EQ(delete_table(c, id), d.second);
    EXPECT_EQ(value("select count(*) from 桌台 where 编号=?", {id}), d.first == TableAdminResult::Done ? "0" : "1");
    // The bool adds 0 or 1, so the counter rises only when the first delete is Done.
    EXPECT_EQ(value("select 刷新 from 刷新").toInt(), counter.toInt() + (d.first == TableAdminResult::Done));
  }
  // Refused deletes leave the in-use table's unsettled bill as it was.
  EXPECT_EQ(value("select concat_ws('|',桌号,现金消费,结算) from 账单"), "一楼02|50.00|0");
}

// The state is tested by the DELETE itself: a table another terminal opens while the delete waits
// for its row is kept.
TEST_F(TableAdminTest, ATableOpenedWhileItsDeleteWaitsIsKept) {
  const QString id = id_of("一楼01");
  auto opener = database->connect();
  auto deleter = database->connect();
  // Neither gives up on its own while a loaded machine runs the test: the opener is a live till
  // and the delete waits for as long as the opener takes.
  ASSERT_TRUE(opener->run("set session idle_transaction_timeout=0"));
  ASSERT_TRUE(deleter->run("set session innodb_lock_wait_timeout=60"));
  // The opener holds the table row's lock from this update until its commit.
  ASSERT_TRUE(opener->run("begin"));
  ASSERT_TRUE(opener->run("update 桌台 set 状态='使用中',流水='20261212190000' where 编号=?", {id}));
  TableAdminResult result = TableAdminResult::Failed;
  // The delete runs on a thread because it blocks behind the opener's lock.
  std::thread deleting([&] { result = delete_table(*deleter, id); });
  bool waiting = false;
  // Polls every 100 ms for up to 10 s until exactly one lock wait shows, so the commit comes only
  // once the delete is queued behind it.
  for (int waited = 0; !waiting && waited < 10000; waited += 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    waiting = lock_waits_in_database(*terminal) == 1;
  }
  EXPECT_TRUE(waiting) << "the delete waits for the table's row";
  ASSERT_TRUE(opener->run("commit"));
  deleting.join();
  // After the commit the delete sees the table in use and refuses it.
  EXPECT_EQ(result, TableAdminResult::InUse);
  EXPECT_EQ(value("select concat_ws('|',桌号,状态,流水) from 桌台 where 编号=?", {id}), "一楼01|使用中|20261212190000");
}

TEST_F(TableAdminTest, TwoTerminalsAddingOneNameAtOnceMakeOneRow) {
  // Three rounds, each with a fresh name, give the race more chances to show.
  for (int round = 0; round < 3; ++round) {
    const QString name = "双开" + QString::number(round);
    auto first = database->connect();
    auto second = database->connect();
    std::atomic<int> ready{0};
    TableAdminResult results[2];
    // Each thread spins until both are ready, so the two add_table calls start as close together
    // as possible.
    const auto run = [&](db::Connection* conn, TableAdminResult* result) {
      ++ready;
      while (ready < 2) std::this_thread::yield();
      *result = add_table(*conn, name, "一区");
    };
    std::thread a(run, first.get(), &results[0]);
    std::thread b(run, second.get(), &results[1]);
    a.join();
    b.join();
    EXPECT_EQ(value("select count(*) from 桌台 where 桌号=?", {name}), "1");
    // Exactly one add succeeds and the other sees a Duplicate.
    EXPECT_EQ((results[0] == TableAdminResult::Done) + (results[1] == TableAdminResult::Done), 1);
    EXPECT_EQ((results[0] == TableAdminResult::Duplicate) + (results[1] == TableAdminResult::Duplicate), 1);
  }
}

TEST_F(TableAdminTest, PageListsEveryTableOfTheAreaAndAddsModifiesDeletes) {
  state().current_user_role = "操作员";
  state().current_user_area = "二区";
  TableAdminPage& page = open_page();
  Ui::TableAdminPage* f = page.form();
  QToolBar* tools = window->findChild<QToolBar*>("桌号_工具条");
  ASSERT_NE(tools, nullptr);
  EXPECT_EQ(f->标签EX23->text(), "提示：区域框内不可以自己命名来填写，如果自己命名填写不会生效！而且添加的桌号也不会显示。");
  ASSERT_EQ(toolbar_button_count(f->桌号_分区), 3);
  EXPECT_EQ(f->桌号_区域组合框->count(), 3);
  // Even for an operator of 二区 the page opens on 一区 and lists every state there.
  EXPECT_EQ(front_desk_state().admin_area, "一区");
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"一楼01", "一楼02"})) << "every state, for an operator of 二区 too";
  EXPECT_EQ(shell_state().main_image_list->size() > 0, true);

  // Area button 2 switches the admin area and the combo box to 二区 and relists.
  toolbar_button(f->桌号_分区, 2)->trigger();
  EXPECT_EQ(front_desk_state().admin_area, "二区");
  EXPECT_EQ(f->桌号_区域组合框->currentText(), "二区");
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"二楼01"}));

  // Modify and delete without a table chosen fail; add with an empty name is refused.
  answers->expect_message("请正确填写桌号，请重新输入桌名！");
  // Toolbar buttons 1, 2 and 3 are add, modify and delete. Here each one fails for want of a name
  // or a chosen table.
  toolbar_button(tools, 1)->trigger();
  f->桌号_桌号编辑框->setText("二楼02");
  answers->expect_message("修改失败\n没有选中桌台，或该桌台已被删除");
  toolbar_button(tools, 2)->trigger();
  answers->expect_message("抱歉，删除数据失败！\n没有选中桌台，或该桌台已被删除");
  toolbar_button(tools, 3)->trigger();
  answers->verify();

  // Adds "二楼02" in the combo's area. Success clears the name field but keeps the area.
  answers->expect_message("添加成功");
  toolbar_button(tools, 1)->trigger();
  answers->verify();
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"二楼01", "二楼02"}));
  EXPECT_EQ(f->桌号_桌号编辑框->text(), "");
  EXPECT_EQ(f->桌号_区域组合框->currentText(), "二区") << "the combo box keeps its text";
  f->桌号_桌号编辑框->setText("一楼01");
  answers->expect_message("该卡桌名已存在，请重新输入桌名！");
  toolbar_button(tools, 1)->trigger();
  answers->verify();

  // Click 二楼01, move it to 三区 under its own name.
  emit f->桌号_列表框->itemClicked(f->桌号_列表框->item(0));
  EXPECT_EQ(f->桌号_桌号编辑框->text(), "二楼01");
  EXPECT_EQ(front_desk_state().admin_table_id, id_of("二楼01"));
  f->桌号_区域组合框->setCurrentText("三区");
  answers->expect_message("修改成功");
  toolbar_button(tools, 2)->trigger();
  answers->verify();
  EXPECT_EQ(value("select 区位 from 桌台 where 桌号='二楼01'"), "三区");
  // The moved table leaves the 二区 list.
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"二楼02"}));

  emit f->桌号_列表框->itemClicked(f->桌号_列表框->item(0));
  answers->expect_message("删除数据成功");
  toolbar_button(tools, 3)->trigger();
  answers->verify();
  // A delete clears the choice, so a second delete fails with nothing chosen.
  EXPECT_EQ(front_desk_state().admin_table_id, "");
  EXPECT_TRUE(captions(f->桌号_列表框).isEmpty());
  answers->expect_message("抱歉，删除数据失败！\n没有选中桌台，或该桌台已被删除");
  toolbar_button(tools, 3)->trigger();
  answers->verify();
  // The counter went from 1 to 4 through the add, the modify and the delete.
  EXPECT_EQ(value("select 刷新 from 刷新"), "4");
}

// A delete whose answer is lost while the server stays out of reach is told unknown, with where to
// check, not failed: the table may be gone already.
TEST_F(TableAdminTest, ADeleteWhoseOutcomeIsUnknownSaysWhereToCheck) {
  TableAdminPage& page = open_page();
  Ui::TableAdminPage* f = page.form();
  QToolBar* tools = window->findChild<QToolBar*>("桌号_工具条");
  ASSERT_NE(tools, nullptr);
  // The forwarder sits between the program's connection and the test server. The short
  // read_back_timeout makes the lost answer give up quickly.
  CommitForwarder forwarder(test_server_params().port);
  db::ConnectParams p = database->params();
  p.port = forwarder.port();
  p.read_back_timeout = 1;
  // The program's connection is swapped for one through the forwarder, and the direct one is
  // restored at the end.
  std::unique_ptr<db::Connection> direct = std::move(state().db_connection);
  state().db_connection = db::Connection::open(p);
  ASSERT_TRUE(state().db_connection);
  // Item 0 is 一楼01, the first table of 一区.
  emit f->桌号_列表框->itemClicked(f->桌号_列表框->item(0));
  forwarder.arm(CommitForwarder::Loss::AnswerAfterServer, "COMMIT", true);
  answers->expect_message_starting(
      "删除桌台结果未知：提交后与数据库的连接中断，无法确认是否已经写入。请到桌号列表查看该桌台是否还在，核对后再操作，");
  toolbar_button(tools, 3)->trigger();
  answers->verify();
  // Once the forwarder admits traffic, the rows show the delete did reach the server, and 一楼01 is
  // gone.
  forwarder.admit();
  EXPECT_EQ(tables(), "一楼02@一区,二楼01@二区");
  state().db_connection = std::move(direct);
}

// The page says why a table in use stays, and keeps it listed.
TEST_F(TableAdminTest, PageRefusesToDeleteATableInUse) {
  TableAdminPage& page = open_page();
  Ui::TableAdminPage* f = page.form();
  QToolBar* tools = window->findChild<QToolBar*>("桌号_工具条");
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(captions(f->桌号_列表框), QStringList({"一楼01", "一楼02"}));
  // Item 1 is 一楼02, the table in use.
  emit f->桌号_列表框->itemClicked(f->桌号_列表框->item(1));
  answers->expect_message("该桌台正在使用中，请先结账或清台后再删除！");
  toolbar_button(tools, 3)->trigger();
  answers->verify();
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"一楼01", "一楼02"}));
  EXPECT_EQ(value("select concat_ws('|',状态,流水) from 桌台 where 桌号='一楼02'"), "使用中|20261212183005");
  // The refused delete left the counter at 1.
  EXPECT_EQ(value("select 刷新 from 刷新"), "1");
  // Cleared meanwhile on another terminal: the same click deletes it.
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='虚席以待',流水='' where 桌号='一楼02'"));
  // The state is read again when deleting, so the same selection now deletes the table freed on
  // the other terminal.
  answers->expect_message("删除数据成功");
  toolbar_button(tools, 3)->trigger();
  answers->verify();
  EXPECT_EQ(captions(f->桌号_列表框), QStringList({"一楼01"}));
}

}  // namespace

