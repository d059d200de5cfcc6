/*
 * Tests moving a seated party to another table in three ways: the move_table store call directly,
 * two connections racing for one target, and the ChangeTableWindow, which lists free tables and
 * moves the party on a double-click. The fixture builds on OpenTableTest, which supplies the open
 * table 一楼03 with serial kSerial, a second connection named terminal, and helpers such as value,
 * snapshot and table_of. Each test reads the rows back after acting rather than relying on the
 * returned outcome alone.
 */
#include <QAction>
#include <QListWidget>
#include <QLabel>
#include <QTest>
#include <QToolBar>

#include <atomic>
#include <thread>

#include "core/kit/balloon_tip.h"
#include "core/kit/toolbar.h"
#include "frontdesk/floor/change_table_window.h"
#include "frontdesk/stores/change_table.h"
#include "open_table_fixture.h"
#include "ui_ChangeTableWindow.h"

namespace {

class ChangeTableTest : public OpenTableTest {
 protected:
  // The source table as the window receives it, with status 使用中 and amount 238.00; the store tests
  // and the window tests all start from it.
  TablePanel from() const { return {table_id, "一楼03", kSerial, kOpenTime, "使用中", "238.00"}; }
  // Pairs that source with the target's id, looked up by name, so a request carries both the
  // target's id and its name.
  MoveTableRequest request_to(const QString& name) { return {from(), table_of(name), name}; }
  // Joins status, serial and open time into one pipe-separated string, so one comparison checks
  // all three columns a move carries; a freed table reads 虚席以待||100年1月1日, with the empty serial
  // between the two pipes.
  QString table_row(const QString& name) {
    return value("select concat_ws('|',状态,流水,时间) from 桌台 where 桌号=?", {name});
  }
  // The window is shown before it is returned so its widgets are visible when the test drives
  // them; the unique_ptr ends the window with the test.
  std::unique_ptr<ChangeTableWindow> open_window(const TablePanel& table) {
    auto w = std::make_unique<ChangeTableWindow>(table);
    w->show();
    return w;
  }
  // Item texts in list order, so a comparison checks the order as well as the content.
  static QStringList captions(QListWidget* list) {
    QStringList c;
    for (int i = 0; i < list->count(); ++i) c << list->item(i)->text();
    return c;
  }
};

TEST_F(ChangeTableTest, AMoveCarriesStateSerialAndOpenTimeAndRenamesOnlyTheSerialsRows) {
  // The third case has neither serial nor open time, and its expected target row shows the default
  // time 100年1月1日 being carried across.
  struct Case {
    const char* state;
    const char* serial;
    const char* open_time;
    const char* target;
    const char* target_row;
  } cases[] = {
      {"使用中", kSerial, kOpenTime, "一楼05", "使用中|20261212183005|2026年12月12日18时30分05秒"},
      {"超时了", kSerial, kOpenTime, "一楼04", "超时了|20261212183005|2026年12月12日18时30分05秒"},
      {"停用中", "", "", "二楼01", "停用中||100年1月1日"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // The party sits at 一楼03 again (the earlier case moved it away).
    ASSERT_TRUE(terminal->run("update 桌台 set 状态='虚席以待',流水='',时间='100年1月1日'"));
    // An empty open time is stored as 100年1月1日, the same default that a free table holds.
    ASSERT_TRUE(terminal->run("update 桌台 set 状态=?,流水=?,时间=? where 编号=?",
                              {c.state, c.serial, QString(c.open_time).isEmpty() ? "100年1月1日" : c.open_time, table_id}));
    // The previous case renamed these rows to its target, so they are pointed back at the source.
    ASSERT_TRUE(terminal->run("update 账单 set 桌号='一楼03' where 流水=?", {kSerial}));
    ASSERT_TRUE(terminal->run("update 交班 set 桌号='一楼03' where 流水=?", {kSerial}));
    // A shift row with an empty serial on another table shows whether a move without a serial
    // wrongly matches rows whose serial is also empty.
    ASSERT_TRUE(terminal->run("insert into 交班 (流水,桌号,消费类型) values ('','一楼09','其他')"));
    const TablePanel table{table_id, "一楼03", c.serial, c.open_time, c.state, "0.00"};
    QString error;
    ASSERT_EQ(move_table(*state().db_connection, {table, table_of(c.target), c.target}, &error), db::Outcome::Done)
        << error.toStdString();
    EXPECT_EQ(table_row("一楼03"), "虚席以待||100年1月1日");
    EXPECT_EQ(table_row(c.target), c.target_row);
    // With no serial, the kSerial bill stays on 一楼03, because a move renames only the rows of the
    // serial it carries; in the 停用中 case that serial is empty.
    const QString bill_table = QString(c.serial).isEmpty() ? "一楼03" : c.target;
    EXPECT_EQ(value("select 桌号 from 账单 where 流水=?", {kSerial}), bill_table);
    // A distinct group_concat returns a single name only if every shift row of the serial was
    // renamed to the same table.
    EXPECT_EQ(value("select group_concat(distinct 桌号) from 交班 where 流水=?", {kSerial}), bill_table);
    EXPECT_EQ(value("select 桌号 from 账单 where 流水='20261212170000'"), "一楼01") << "another bill keeps its table";
    EXPECT_EQ(value("select group_concat(桌号) from 交班 where 流水=''"), "一楼09") << "no serial renames nothing";
    // Removes the empty-serial row so that the next case's insert does not leave two such rows.
    ASSERT_TRUE(terminal->run("delete from 交班 where 流水=''"));
  }
}

TEST_F(ChangeTableTest, TwoTerminalsMovingOntoOneTableAtOnceOnlyOneSucceeds) {
  // A second open table on the other terminal.
  const QString other_serial = "20261212190000";
  ASSERT_TRUE(terminal->run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼08','一区','使用中',?,?)",
                            {"2026年12月12日19时00分00秒", other_serial}));
  // Mine moves 一楼03 onto 一楼05, and theirs moves the second open table 一楼08 onto the same 一楼05.
  const MoveTableRequest mine = request_to("一楼05");
  const MoveTableRequest theirs{{table_of("一楼08"), "一楼08", other_serial, "2026年12月12日19时00分00秒", "使用中", ""},
                                table_of("一楼05"), "一楼05"};
  // Two separate connections, so the two moves run as separate database sessions.
  auto first = database->connect();
  auto second = database->connect();
  std::atomic<int> ready{0};
  db::Outcome outcomes[2];
  // Each thread counts itself in and then spins until both have arrived, so the two move_table
  // calls start as close together as possible; each thread writes only its own outcome slot.
  const auto run = [&](db::Connection* conn, const MoveTableRequest* request, db::Outcome* outcome) {
    ++ready;
    while (ready < 2) std::this_thread::yield();
    *outcome = move_table(*conn, *request);
  };
  std::thread a(run, first.get(), &mine, &outcomes[0]);
  std::thread b(run, second.get(), &theirs, &outcomes[1]);
  a.join();
  b.join();
  // Exactly one Done and exactly one Refused; two Done results would mean both parties were
  // written onto 一楼05.
  EXPECT_EQ((outcomes[0] == db::Outcome::Done) + (outcomes[1] == db::Outcome::Done), 1);
  EXPECT_EQ((outcomes[0] == db::Outcome::Refused) + (outcomes[1] == db::Outcome::Refused), 1);
  const bool mine_won = outcomes[0] == db::Outcome::Done;
  // The target holds the serial of whichever move won.
  EXPECT_EQ(value("select 流水 from 桌台 where 桌号='一楼05'"), mine_won ? QString(kSerial) : other_serial);
  // The loser's table still holds its party.
  EXPECT_EQ(table_row(mine_won ? "一楼08" : "一楼03"),
            mine_won ? "使用中|20261212190000|2026年12月12日19时00分00秒" : QString("使用中|") + kSerial + "|" + kOpenTime);
  // Two tables stay occupied, the winner's target and the loser's source; a loser whose source had
  // been freed would bring this count down to 1.
  EXPECT_EQ(value("select count(*) from 桌台 where 状态='使用中'"), "2");
}

TEST_F(ChangeTableTest, WindowListsFreeTablesOfTheAreaAndMovesOnDoubleClick) {
  auto w = open_window(from());
  Ui::ChangeTableWindow* f = w->form();
  EXPECT_EQ(w->windowTitle(), "【换台窗口】双击图标可更换桌台");
  EXPECT_EQ(f->标签EX1->text(), "仅显示无人的座位，双击可以更换座位！");
  // Three area buttons; toolbar_button counts them from 1, as the triggers below use them.
  ASSERT_EQ(toolbar_button_count(f->工具条_分类), 3);
  // Opening selects the source table's area, 一区, in the shared front-desk state, and the list
  // shows only that area's free tables.
  EXPECT_EQ(front_desk_state().floor_area, "一区");
  EXPECT_EQ(captions(f->换台列表框), QStringList({"一楼04", "一楼05"}));
  EXPECT_EQ(w->picture_count(), 1) << "the picture is loaded once";
  // Button 2 switches the shared area to 二区 and refills the list from it.
  toolbar_button(f->工具条_分类, 2)->trigger();
  EXPECT_EQ(front_desk_state().floor_area, "二区");
  EXPECT_EQ(captions(f->换台列表框), QStringList({"二楼01"}));
  // Returns to 一区 so the list again holds 一楼04 and 一楼05 before the refusal below.
  toolbar_button(f->工具条_分类, 1)->trigger();

  // 一楼04 is opened on another terminal after the list was read: refused, list refilled.
  const QString before = snapshot();
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='使用中',流水='20261212200000' where 桌号='一楼04'"));
  // The state after the other terminal's write; the refused move must leave exactly this.
  const QString taken = snapshot();
  answers->expect_message("换台失败请重试\n目标桌台已被其他收银台使用");
  // Calls the slot directly while the list still shows the stale entry.
  w->on_change_table_double_clicked(1);
  answers->verify();
  EXPECT_EQ(snapshot(), taken);
  EXPECT_FALSE(w->moved());
  // After the refusal the list is read again and no longer offers 一楼04.
  EXPECT_EQ(captions(f->换台列表框), QStringList({"一楼05"}));

  answers->expect_message("换台成功");
  // This time the move goes through the list's own double-click signal; item 0 is now 一楼05.
  emit f->换台列表框->itemDoubleClicked(f->换台列表框->item(0));
  answers->verify();
  EXPECT_TRUE(w->moved());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(table_row("一楼05"), QString("使用中|") + kSerial + "|" + kOpenTime);
  EXPECT_EQ(table_row("一楼03"), "虚席以待||100年1月1日");
  // The successful move must have changed something compared with the starting state.
  EXPECT_NE(snapshot(), before);
}

// The window's hint is asked for while it is being built; the cashier sees it once the window is
// on screen, 150 right of and 200 below its corner.
TEST_F(ChangeTableTest, ItsHintShowsOnceTheWindowIsOnScreen) {
  // A settings value of 是 turns the help hint on; 否, set below, turns it off.
  state().settings_row.帮助提示 = "是";
  QString seen;
  QPoint at;
  // The handler runs while the window is modal: it waits for the balloon, then records the
  // balloon's text and its offset from the dialog's top-left corner.
  answers->expect_dialog("ChangeTableWindow", [&](QDialog& d) {
    EXPECT_TRUE(QTest::qWaitFor([] { return visible_balloon_tip() != nullptr; }));
    // Returning Rejected when no balloon appeared lets the modal loop end; the failed wait has
    // already been recorded as a test failure.
    if (!visible_balloon_tip()) return int(QDialog::Rejected);
    seen = visible_balloon_tip()->text();
    at = visible_balloon_tip()->mapToGlobal(QPoint(0, 0)) - d.mapToGlobal(QPoint(0, 0));
    return int(QDialog::Rejected);
  });
  // A rejected window reports that no move was made.
  EXPECT_FALSE(open_change_table_window(from(), nullptr));
  answers->verify();
  EXPECT_EQ(seen, "双击图标可以换台");
  EXPECT_EQ(at, QPoint(150, 200));
  EXPECT_EQ(visible_balloon_tip(), nullptr) << "the balloon goes with its window";

  // With the hint off, no balloon is visible after 50 ms inside the modal window.
  state().settings_row.帮助提示 = "否";
  answers->expect_dialog("ChangeTableWindow", [&](QDialog&) {
    QTest::qWait(50);
    EXPECT_EQ(visible_balloon_tip(), nullptr);
    return int(QDialog::Rejected);
  });
  open_change_table_window(from(), nullptr);
  answers->verify();
}

// An 操作员 bound to 二区 sees only that area's free tables, and only that area's button (index 2) is
// enabled.
TEST_F(ChangeTableTest, AnOperatorSeesHisOwnAreaAndClosingWritesNothing) {
  state().current_user_role = "操作员";
  state().current_user_area = "二区";
  const QString before = snapshot();
  auto w = open_window(from());
  Ui::ChangeTableWindow* f = w->form();
  EXPECT_EQ(captions(f->换台列表框), QStringList({"二楼01"}));
  EXPECT_FALSE(toolbar_button(f->工具条_分类, 1)->isEnabled());
  EXPECT_TRUE(toolbar_button(f->工具条_分类, 2)->isEnabled());
  EXPECT_FALSE(toolbar_button(f->工具条_分类, 3)->isEnabled());
  // Closing without a double-click must leave the database exactly as it was.
  w->close();
  EXPECT_FALSE(w->moved());
  // Once the window is closed it holds no picture.
  EXPECT_EQ(w->picture_count(), 0);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
