/*
 * Google Test cases that drive the table order window against a test database and check what its
 * controls show and what it writes to the bill and table rows. The fixture logs in as admin, sets
 * today's period prices to 48/58/28, adds table 7 'A7' and writes a settings row. `table_in` then
 * puts that table into a given state and, for an open state, stores a bill under a fixed serial.
 * The window reads the last selected floor table, so every window is built or opened only after
 * `select_floor_table`. The `answers` object scripts the replies to message boxes and dialog runs:
 * each expectation is set before the click that raises it and checked with `verify` afterwards.
 */
#include "frontdesk/order_window/table_order_window.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "core/kit/balloon_tip.h"
#include "core/kit/list_view.h"
#include "widget_helpers.h"
#include "core/state/program_clock.h"
#include "frontdesk/stores/front_desk_state.h"
#include "program_fixture.h"
#include "ui_TableOrderWindow.h"

namespace {

// Fixed serial under which `table_in` stores an open bill and `bill()` reads it back; it has the
// same fourteen digits the window gives a free table's new serial.
const QString kSerial = "20260304050607";

class OrderWindowTest : public ProgramTest {
 protected:
  // Logging in comes first, and the connection is taken from the program state after it; an ASSERT
  // failing here ends only SetUp, and gtest then skips the test body.
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    conn = state().db_connection.get();
    // These are today's prices. The stored bills below carry 40-60-30 instead, so a test can tell
    // which set of prices the window used.
    state().period_prices = {"48", "58", "28"};
    ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
    // Default: pay later, hotpot setting "10|否" (the per-person pot list is enabled, as
    // HotpotModes shows), help hints off.
    settings("后结算", "10|否", "否");
  }

  void settings(const QString& mode, const QString& hotpot, const QString& hints) {
    // Every call also resets the deposit to 20 and tableware to 2 per person; all the totals
    // traced in the tests use these two figures.
    ASSERT_TRUE(conn->run("update 设置 set 消费模式=?,锅底=?,帮助提示=?,押金='20',餐具='2' where id=1",
                          {mode, hotpot, hints}));
  }

  // A table in this state; an open one carries a bill of two adults at the prices 40/60/30.
  void table_in(const QString& table_state, const QString& deposit_typed = "假", const QString& deposit = "40.00") {
    // Only 使用中 and 超时了 count as open. Any other state gets an empty serial and no bill row.
    const bool open = table_state == "使用中" || table_state == "超时了";
    ASSERT_TRUE(conn->run("update 桌台 set 状态=?,流水=? where 编号=7", {table_state, open ? kSerial : QString()}));
    if (open) {
      // Two adults at 60 make 120; the deposit of 40.00 and tableware 4.00 bring the cash total to
      // 120 + 40 + 4 = 164.00.
      ASSERT_TRUE(conn->run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,餐具,酒水,成老童,自定义押金,"
                            "结算,时间段,锅底) values (?,'A7','2','0','2','0',?,'164.00','4.00','0.00','120.00',?,'0',"
                            "'40-60-30','0')",
                            {kSerial, deposit, deposit_typed}));
    }
  }

  std::unique_ptr<TableOrderWindow> open_window() {
    // EXPECT rather than ASSERT, because this helper returns a pointer; the window is still built
    // for whatever table was selected last.
    EXPECT_TRUE(select_floor_table("7"));
    return std::make_unique<TableOrderWindow>();
  }

  QString bill(const QString& column) {
    // The column name is spliced between backticks, while the serial is bound as a parameter; the
    // result is the first value found for kSerial.
    return first_value(*conn, "select `" + column + "` from 账单 where 流水=?", {kSerial});
  }

  // Borrowed from the program state's connection and not owned by the fixture.
  db::Connection* conn = nullptr;
};

// Whether the button is drawn in the grey disabled look, judged by its picture inside the border.
bool grey(QPushButton* b) { return b->grab().toImage().pixelColor(3, 3) == QColor(0x80, 0x80, 0x80); }

// One expected outcome per mode and table state. The single `reserve_disable` flag covers the
// enabled state of both 按钮EX4 and 按钮EX5.
struct ModeStateCase {
  const char* mode;
  const char* state;
  bool open, settle, clear, change, deposit_box, reserve_disable;
  const char *open_caption, *exit_caption, *tag, *reserve_caption, *disable_caption;
  bool this_visit_shown;
};

// Ten cases: each of the five table states under each of the two settlement modes.
TEST_F(OrderWindowTest, ButtonsByModeAndState) {
  const ModeStateCase cases[] = {
      {"后结算", "虚席以待", true, false, false, false, true, true, "点我开台", "退出", "", "预留", "停用", false},
      {"后结算", "使用中", false, true, false, true, false, true, "开台成功", "退出", "", "预留", "停用", false},
      {"后结算", "超时了", false, true, false, true, false, true, "开台成功", "退出", "", "预留", "停用", false},
      {"后结算", "预留中", true, false, false, false, false, true, "点我开台", "退出", "", "闲置", "停用", false},
      {"后结算", "停用中", true, false, false, false, false, true, "点我开台", "退出", "", "预留", "闲置", false},
      {"先结算", "虚席以待", false, true, false, false, true, true, "点我开台", "退出", "", "预留", "停用", false},
      {"先结算", "使用中", false, false, true, true, false, false, "点我开台", "保存", "js", "预留", "停用", true},
      {"先结算", "超时了", false, false, true, true, false, false, "点我开台", "保存", "js", "预留", "停用", true},
      {"先结算", "预留中", false, true, false, false, false, true, "点我开台", "退出", "", "闲置", "停用", false},
      {"先结算", "停用中", false, true, false, true, false, true, "点我开台", "退出", "", "预留", "闲置", false},
  };
  for (const ModeStateCase& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.state);
    // Clearing the bills first keeps table_in's insert from meeting the previous case's row under
    // the same serial.
    ASSERT_TRUE(conn->run("delete from 账单"));
    settings(c.mode, "10|否", "否");
    table_in(c.state);
    auto w = open_window();
    Ui::TableOrderWindow* f = w->form();
    EXPECT_EQ(f->后结算_开台按钮->isEnabled(), c.open);
    EXPECT_EQ(f->后结算_结算按钮->isEnabled(), c.settle);
    EXPECT_EQ(f->按钮EX3->isEnabled(), c.clear);
    EXPECT_EQ(f->按钮EX2->isEnabled(), c.change);
    EXPECT_EQ(f->后结算_押金选择框->isEnabled(), c.deposit_box);
    EXPECT_EQ(f->按钮EX4->isEnabled(), c.reserve_disable);
    EXPECT_EQ(f->按钮EX5->isEnabled(), c.reserve_disable);
    // The drawn look must follow the enabled state: a button is painted grey exactly when it is
    // disabled.
    for (QPushButton* b : {f->后结算_开台按钮, f->后结算_结算按钮, f->按钮EX3, f->按钮EX2, f->按钮EX4, f->按钮EX5})
      EXPECT_EQ(grey(b), !b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(f->后结算_开台按钮->text(), c.open_caption);
    EXPECT_EQ(f->开台_退保按钮->text(), c.exit_caption);
    // The tag is "js" only for a pay-first table that is open; every other case leaves it empty.
    EXPECT_EQ(w->tag(), c.tag);
    EXPECT_EQ(f->按钮EX5->text(), c.reserve_caption);
    EXPECT_EQ(f->按钮EX4->text(), c.disable_caption);
    // The box keeps its form state (shown) where no rule of the mode hides it.
    EXPECT_EQ(!f->后结算_本次消费编辑框->isHidden(),
              c.this_visit_shown || (QString(c.mode) == "先结算" && QString(c.state) != "虚席以待"));
    // Unlike the edit box above, this label follows this_visit_shown alone.
    EXPECT_EQ(!f->标签EX16->isHidden(), c.this_visit_shown);
    EXPECT_EQ(f->结算模式标签EX17->text(), QString(c.mode) + "模式");
    // Both boxes stay disabled in every case, so the party count changes only through the plus and
    // minus buttons.
    EXPECT_FALSE(f->后结算_成人编辑框->isEnabled());
    EXPECT_FALSE(f->后结算_本次消费编辑框->isEnabled());
  }
}

// A free table starts with an empty party and today's prices, and writes nothing until it is
// opened.
TEST_F(OrderWindowTest, FreeTableShowsANewBill) {
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  EXPECT_EQ(w->windowTitle(), "A7");
  EXPECT_EQ(f->标签EX17->text(), "当前桌号： A7");
  EXPECT_EQ(f->开台提示标签->text(), "开台后增减人员或者添加商品点击退出即可！");
  // The serial of a free table is made up on the spot; only its shape, fourteen digits, is checked
  // here.
  EXPECT_TRUE(QRegularExpression("^\\d{14}$").match(w->serial()).hasMatch()) << w->serial();
  EXPECT_EQ(f->后结算_老人价格标签->text(), "老人48元一位");
  EXPECT_EQ(f->后结算_成人价格标签->text(), "成人58元一位");
  EXPECT_EQ(f->后结算_儿童价格标签->text(), "儿童28元一位");
  EXPECT_EQ(f->后结算_餐具价格标签->text(), "提示：消毒餐具每套2元  ");
  EXPECT_EQ(f->后结算_成人编辑框->text(), "");
  EXPECT_EQ(f->后结算_成人人数标签->text(), "");
  EXPECT_EQ(f->后结算_合计标签->text(), "");
  EXPECT_EQ(f->锅底费用标签->text(), "0.00");
  EXPECT_EQ(f->后结算_本次消费编辑框->text(), "0.00");
  EXPECT_TRUE(f->后结算_押金编辑框->isHidden());

  // One adult at today's 58; the total adds the deposit of 20 and tableware of 2 to make 80.00.
  f->成人加按钮->click();
  EXPECT_EQ(f->后结算_成人编辑框->text(), "1");
  EXPECT_EQ(f->后结算_成人人数标签->text(), "1");
  EXPECT_EQ(f->后结算_人员价格标签->text(), "58.00");
  EXPECT_EQ(f->后结算_合计标签->text(), "80.00");  // 58 + deposit 20 + tableware 2
  f->儿童减按钮->click();
  EXPECT_EQ(f->后结算_儿童编辑框->text(), "0");
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "0");  // nothing written for a new bill
}

// An open bill is shown with its stored figures and prices, and each change is written back at
// once.
TEST_F(OrderWindowTest, OpenBillIsShownAsStoredAndRewrittenAtOnce) {
  table_in("使用中", "真", "150");
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  EXPECT_EQ(w->serial(), kSerial);
  EXPECT_EQ(f->后结算_成人编辑框->text(), "2");
  EXPECT_EQ(f->后结算_成人人数标签->text(), "2");
  EXPECT_EQ(f->后结算_合计标签->text(), "164.00");
  EXPECT_EQ(f->后结算_押金标签->text(), "150");
  // A stored 自定义押金 of 真 ticks the box and shows the typed deposit in the edit box.
  EXPECT_TRUE(f->后结算_押金选择框->isChecked());
  EXPECT_FALSE(f->后结算_押金编辑框->isHidden());
  EXPECT_EQ(f->后结算_押金编辑框->text(), "150.00");
  EXPECT_EQ(f->后结算_成人价格标签->text(), "成人60元一位");  // the prices of the opening, not today's
  EXPECT_EQ(f->后结算_餐具价格标签->text(), "提示：消毒餐具每套2元  ");
  // Focus starts in the pinyin search box.
  EXPECT_EQ(w->focusWidget(), f->后结算_拼音编辑框);

  // Three adults at the stored 60 make 180; the typed deposit of 150 stays as it is, and tableware
  // grows to 3 × 2 = 6.
  f->成人加按钮->click();
  EXPECT_EQ(bill("成人"), "3");
  EXPECT_EQ(bill("人次"), "3");
  EXPECT_EQ(bill("成老童"), "180.00");
  EXPECT_EQ(bill("押金"), "150.00");  // the edit box shows the typed deposit with two decimals
  EXPECT_EQ(bill("自定义押金"), "真");
  EXPECT_EQ(bill("现金消费"), "336.00");  // 180 + 150 + 6
  EXPECT_EQ(bill("时间段"), "40-60-30");
}

// The hotpot setting is read as fee|switch. "是" (one pot per table) disables the pot list and adds
// the table fee to the tableware hint.
TEST_F(OrderWindowTest, HotpotModes) {
  struct {
    const char* setting;
    bool list_enabled;
    const char* hint;
    const char* tableware;
  } cases[] = {
      {"10|是", false, "提示：您现在开启的是一桌一个锅底模式 、请设置适合自己的模式！", "提示：消毒餐具每套2元   锅底每桌：10元"},
      {"10|否", true, "提示：您现在开启的是一人一锅底模式 、请设置适合自己的模式！", "提示：消毒餐具每套2元  "},
      // A row of an older version holds only the fee: the switch reads as the default "是".
      {"10", false, "提示：您现在开启的是一桌一个锅底模式 、请设置适合自己的模式！", "提示：消毒餐具每套2元   锅底每桌：10元"},
      {"", false, "提示：您现在开启的是一桌一个锅底模式 、请设置适合自己的模式！", "提示：消毒餐具每套2元   锅底每桌：10元"},
  };
  // A new window is opened for each case, because the setting is read when the window is built.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    settings("后结算", c.setting, "否");
    auto w = open_window();
    EXPECT_EQ(w->form()->后结算_锅底列表框->isEnabled(), c.list_enabled);
    EXPECT_EQ(w->form()->锅底提示标签->text(), c.hint);
    EXPECT_EQ(w->form()->后结算_餐具价格标签->text(), c.tableware);
  }
}

TEST_F(OrderWindowTest, PartyButtonsShowPicturesWithoutCaptions) {
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  for (QPushButton* b : {f->老人加按钮, f->成人加按钮, f->儿童加按钮, f->老人减按钮, f->成人减按钮, f->儿童减按钮}) {
    SCOPED_TRACE(b->objectName().toStdString());
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->icon().isNull());
  }
  // The plus and minus pictures must differ from each other, not merely both be present.
  EXPECT_NE(f->成人加按钮->icon().pixmap(16).toImage(), f->成人减按钮->icon().pixmap(16).toImage());
  // Without the pictures in the run folder a button keeps its caption.
  ASSERT_TRUE(QFile::remove(run_folder->file("skin/anniu_skin/jian.png")));
  // Only jian.png is removed, so the minus buttons fall back to "-" while the plus buttons keep
  // their picture and no caption.
  auto without = open_window();
  EXPECT_EQ(without->form()->儿童减按钮->text(), "-");
  EXPECT_TRUE(without->form()->儿童加按钮->text().isEmpty());
}

// Loads the pot, category and goods lists from their tables and checks which rows each list
// admits.
TEST_F(OrderWindowTest, ListsAreLoaded) {
  ASSERT_TRUE(conn->run("insert into 锅底 (锅底,价格) values ('清汤','25'),('麻辣','30.5')"));
  ASSERT_TRUE(conn->run("insert into 分类 (名称,类型) values ('饮料','商品类型'),('男','会员类型')"));
  ASSERT_TRUE(conn->run("insert into 商品 (名称,数量,价格,状态) values ('可乐',12,'3','0'),('旧货',1,'1','1')"));
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  // list_cell counts rows and columns from 1: row 2 is 麻辣, and its price of 30.5 is shown with two
  // decimals.
  ASSERT_EQ(list_row_count(f->后结算_锅底列表框), 2);
  EXPECT_EQ(list_cell(f->后结算_锅底列表框, 2, 2), "麻辣");
  EXPECT_EQ(list_cell(f->后结算_锅底列表框, 2, 3), "30.50");
  EXPECT_EQ(list_cell(f->后结算_锅底列表框, 2, 4), "+");
  // Only the category of type 商品类型 is listed; 男 of type 会员类型 is left out.
  ASSERT_EQ(list_row_count(f->分类列表框), 1);
  EXPECT_EQ(list_cell(f->分类列表框, 1, 1), "饮料");
  EXPECT_GT(w->category_id(1), 0);
  // The goods row with 状态 '1' is left out, so only 可乐 is listed.
  ASSERT_EQ(list_row_count(f->商品列表框), 1);
  EXPECT_EQ(list_cell(f->商品列表框, 1, 2), "可乐");
  EXPECT_EQ(list_cell(f->商品列表框, 1, 4), "3.00");
  EXPECT_EQ(list_model(f->临时商品列表框)->headers(),
            QStringList({"编号", "名称", "数量", "价格", "商品编号", "锅底编号", "减少"}));
  // isColumnHidden counts from 0, so these two calls hide 编号 and 商品编号 out of the seven headers
  // above.
  EXPECT_TRUE(f->临时商品列表框->isColumnHidden(0));
  EXPECT_TRUE(f->临时商品列表框->isColumnHidden(4));
}

TEST_F(OrderWindowTest, CartLinesCountInTheBill) {
  table_in("使用中");
  // A cart line counts as goods when 商品编号 is filled and as a pot base when 锅底编号 is filled.
  ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('可乐','2','12.5',?,'3')", {kSerial}));
  ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,锅底编号) values ('麻辣','1','30',?,'1')", {kSerial}));
  auto w = open_window();
  ASSERT_EQ(list_row_count(w->form()->临时商品列表框), 2);
  // Dropping to one adult recalculates the bill and writes it back at once, which is why the
  // stored cash total changes.
  w->form()->成人减按钮->click();
  // one adult 60, deposit 20, tableware 2, goods 12.50, base 30
  EXPECT_EQ(w->form()->后结算_酒水锅底价格标签->text(), "12.50");
  EXPECT_EQ(w->form()->锅底费用标签->text(), "30.00");
  EXPECT_EQ(bill("现金消费"), "124.50");
}

TEST_F(OrderWindowTest, DepositTypedOrPerPerson) {
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  for (int i = 0; i < 3; ++i) f->成人加按钮->click();
  // Three adults at a deposit of 20 each give 60.00.
  EXPECT_EQ(f->后结算_押金标签->text(), "60.00");
  f->后结算_押金选择框->click();  // ticked
  EXPECT_FALSE(f->后结算_押金编辑框->isHidden());
  // Ticking the box clears the deposit label until an amount is typed, and records 真 in the front
  // desk's state.
  EXPECT_EQ(f->后结算_押金标签->text(), "");
  EXPECT_EQ(front_desk_state().order_custom_deposit, "真");
  QTest::keyClicks(f->后结算_押金编辑框, "150");
  EXPECT_EQ(f->后结算_押金标签->text(), "150");
  EXPECT_EQ(f->后结算_合计标签->text(), "330.00");  // 174 + 150 + 6
  f->后结算_押金选择框->click();  // back to per person
  EXPECT_TRUE(f->后结算_押金编辑框->isHidden());
  // Unticking empties the edit box and restores the per-person deposit of 3 × 20.
  EXPECT_EQ(f->后结算_押金编辑框->text(), "");
  EXPECT_EQ(f->后结算_押金标签->text(), "60.00");
  EXPECT_EQ(front_desk_state().order_custom_deposit, "假");
}

TEST_F(OrderWindowTest, OpeningAFreeTable) {
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  f->成人加按钮->click();
  f->成人加按钮->click();
  const QString serial = w->serial();
  // The success message is expected before the click, because the click raises it.
  answers->expect_message("操作成功");
  f->后结算_开台按钮->click();
  answers->verify();
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(f->后结算_开台按钮->text(), "开台成功");
  auto row = conn->query("select * from 账单 where 流水=?", {serial});
  ASSERT_TRUE(row && row->size() == 1);
  const db::Row& b = row->rows.front();
  EXPECT_EQ(b["成人"], "2");
  EXPECT_EQ(b["人次"], "2");
  // Two adults at today's 58 make 116; adding the deposit of 40 and tableware of 4 gives 160.00.
  EXPECT_EQ(b["现金消费"], "160.00");
  // The new bill records today's prices as its time band, which later readings of the bill show
  // instead of the current prices.
  EXPECT_EQ(b["时间段"], "48-58-28");
  EXPECT_EQ(b["结算"], "0");
  EXPECT_EQ(b["操作员"], "admin");
  // The table row takes the new serial and the 使用中 state, and its time is written in the Chinese
  // date-time form matched below.
  EXPECT_EQ(first_value(*conn, "select concat(状态,'|',流水) from 桌台 where 编号=7"), "使用中|" + serial);
  EXPECT_TRUE(QRegularExpression("^\\d{4}年\\d\\d月\\d\\d日\\d\\d时\\d\\d分\\d\\d秒$")
                  .match(first_value(*conn, "select 时间 from 桌台 where 编号=7"))
                  .hasMatch());
  EXPECT_EQ(first_value(*conn, "select 刷新 from 刷新 where id=1"), "2");
  // The floor panel's cached total and state are updated as well, so the floor shows the opening
  // without reading the table again.
  EXPECT_EQ(front_desk_state().floor_panel.total, "160.00");
  EXPECT_EQ(front_desk_state().floor_panel.state, "使用中");
}

TEST_F(OrderWindowTest, AOneFieldHotpotSettingOpensATableWithItsFee) {
  settings("后结算", "15", "否");
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  f->成人加按钮->click();
  f->成人加按钮->click();
  // A setting without the switch reads as one pot per table, so the fee of 15 appears once, with
  // two decimals.
  EXPECT_EQ(f->锅底费用标签->text(), "15.00");
  const QString serial = w->serial();
  answers->expect_message("操作成功");
  f->后结算_开台按钮->click();
  answers->verify();
  EXPECT_EQ(w->result(), QDialog::Accepted);
  // Two adults at 58, the deposit of 20 each, tableware 2 each and one base per table at 15.
  EXPECT_EQ(first_value(*conn, "select concat(现金消费,'|',锅底) from 账单 where 流水=?", {serial}), "175.00|15.00");
  EXPECT_EQ(first_value(*conn, "select 状态 from 桌台 where 编号=7"), "使用中");
}

TEST_F(OrderWindowTest, NothingToOpen) {
  auto w = open_window();
  answers->expect_message("您还没有增加商品");
  w->form()->后结算_开台按钮->click();  // no recalculation yet: an empty total
  // Adding one adult and removing it again leaves a party of zero, which is refused just like the
  // untouched window.
  w->form()->成人加按钮->click();
  w->form()->成人减按钮->click();
  answers->expect_message("您还没有增加商品");
  w->form()->后结算_开台按钮->click();
  answers->verify();
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单"), "0");
  // Neither refusal writes a bill or changes the table's state.
  EXPECT_EQ(first_value(*conn, "select 状态 from 桌台 where 编号=7"), "虚席以待");
}

TEST_F(OrderWindowTest, AStalePanelCannotOpenATableAnotherTerminalOpened) {
  auto w = open_window();  // this terminal saw the table free
  // A second connection plays another terminal that opens the same table first.
  auto other = database->connect();
  OpenTableRequest first;
  first.table_id = "7";
  // The bill's fields are given in order; what matters here is a serial different from the one the
  // stale window holds.
  first.bill = {"20260101010101", "A7", "1", "", "1", "", "20.00", "80.00", "admin", "2.00", "0.00", "58.00", "假", "0"};
  ASSERT_EQ(open_table(*other, first), OpenTableResult::Opened);

  w->form()->成人加按钮->click();
  answers->expect_message_starting("开台失败：这张桌台已在其他终端开台");
  // The window still believes the table is free; the opening fails with a message, and nothing is
  // written.
  w->form()->后结算_开台按钮->click();
  answers->verify();
  EXPECT_NE(w->result(), QDialog::Accepted);
  EXPECT_EQ(first_value(*conn, "select count(*) from 账单 where 流水=?", {w->serial()}), "0");
  // The table keeps the other terminal's serial.
  EXPECT_EQ(first_value(*conn, "select 流水 from 桌台 where 编号=7"), "20260101010101");
}

TEST_F(OrderWindowTest, AnUnreadableBillKeepsTheWindowClosed) {
  table_in("使用中");
  ASSERT_TRUE(select_floor_table("7"));
  // Opened at once after the click, the window takes the bill read with the table.
  ASSERT_TRUE(conn->run("rename table 账单 to 账单旧"));
  {
    // Built within the freshness window of the floor's read, the window uses the bill read
    // together with the table and needs no query.
    TableOrderWindow taken;
    EXPECT_TRUE(taken.ready());
    EXPECT_EQ(taken.form()->后结算_合计标签->text(), "164.00");
  }
  // A panel clicked long ago: the bill is read again.
  front_desk_state().floor_bill_read_ms -= kFloorBillFreshMs;
  answers->expect_message_starting("读取账单失败");
  EXPECT_EQ(open_table_order_window(), QDialog::Rejected);
  answers->verify();
  // The table is renamed back, and the stored bill is unchanged because the refused opening wrote
  // nothing.
  ASSERT_TRUE(conn->run("rename table 账单旧 to 账单"));
  EXPECT_EQ(bill("现金消费"), "164.00");
}

// A typed deposit used to be stored as typed: "abc" in 押金, "-50" lowering the total.
TEST_F(OrderWindowTest, ATypedDepositThatIsNoAmountIsRefusedAndChangesNothing) {
  table_in("使用中", "真", "150");
  auto w = open_window();
  QLineEdit* box = w->form()->后结算_押金编辑框;
  ASSERT_EQ(box->text(), "150.00");
  box->setText("80");
  // The slot is called directly after setText. An accepted amount is stored as typed, without
  // added decimals.
  w->on_order_deposit_changed();
  EXPECT_EQ(bill("押金"), "80");
  const QString total = bill("现金消费");
  // Refused inputs: letters, a negative amount, three decimals, an exponent, a unit suffix and a
  // leading space. Each one restores the box to the last accepted amount and writes nothing.
  for (const char* typed : {"abc", "-50", "12.345", "1e3", "5元", " 5"}) {
    box->setText(typed);
    answers->expect_message("自定义押金请填写不小于0的金额，最多两位小数");
    w->on_order_deposit_changed();
    answers->verify();
    EXPECT_EQ(box->text(), "80") << typed;
    EXPECT_EQ(w->form()->后结算_押金标签->text(), "80") << typed;
    EXPECT_EQ(bill("押金"), "80") << typed;
    EXPECT_EQ(bill("现金消费"), total) << typed;
  }
  // Typed key by key: the letter is refused, the figure before it stays.
  box->setFocus();
  // end(false) puts the cursor after "80" without selecting, so the key typed next is appended and
  // gives 805.
  box->end(false);
  QTest::keyClicks(box, "5");
  answers->expect_message("自定义押金请填写不小于0的金额，最多两位小数");
  // The letter is refused, and the box returns to 805, the last accepted value.
  QTest::keyClicks(box, "x");
  answers->verify();
  EXPECT_EQ(box->text(), "805");
  EXPECT_EQ(bill("押金"), "805");
}

TEST_F(OrderWindowTest, PayFirstSecondConsumption) {
  settings("先结算", "10|否", "否");
  table_in("使用中");
  // Paying first, an open table's bill has already been settled.
  ASSERT_TRUE(conn->run("update 账单 set 结算='1'"));
  // A second-consumption line of 8 under this serial; it is counted among the extra goods.
  ASSERT_TRUE(conn->run("insert into 二消表 (名称,数量,单价,编号,自动编号) values ('啤酒','1','8',5,?)", {kSerial}));
  ASSERT_TRUE(select_floor_table("7"));
  // The panel's total is what the window treats as already paid.
  front_desk_state().floor_panel.total = "164.00";
  TableOrderWindow w;
  FrontDeskState& fd = front_desk_state();
  // The opened counts come from the stored bill, and later changes are measured against them.
  EXPECT_EQ(fd.opened_adult_count, 2);
  EXPECT_EQ(fd.opened_person_count, 2);
  EXPECT_EQ(w.form()->后结算_本次消费编辑框->text(), "0.00");

  // One extra adult at the stored 60.
  w.form()->成人加按钮->click();
  EXPECT_EQ(fd.extra_adult_count, 1);
  EXPECT_EQ(fd.extra_adult_amount, "60");
  EXPECT_EQ(fd.extra_goods_amount, "8.00");
  EXPECT_EQ(fd.extra_total_amount, "90.00");  // 60 + tableware 2 + deposit 20 + 8
  EXPECT_EQ(w.form()->后结算_合计标签->text(), "246.00");  // 180 + deposit 60 + tableware 6
  // What this visit adds is the new total less the amount already paid: 246 - 164 = 82.00.
  EXPECT_EQ(w.form()->后结算_本次消费编辑框->text(), "82.00");
  EXPECT_EQ(bill("成人"), "3");  // a settled pay-first bill follows the window
  // Two minus clicks leave one adult, one fewer than were opened, so the extra count and amount
  // both go negative.
  w.form()->成人减按钮->click();
  w.form()->成人减按钮->click();
  EXPECT_EQ(fd.extra_adult_count, -1);
  EXPECT_EQ(fd.extra_persons_amount, "-60.00");
}

TEST_F(OrderWindowTest, HelpHintsOnlyWhenSwitchedOn) {
  settings("后结算", "10|否", "是");
  auto w = open_window();
  // One hint is recorded while the window is built.
  EXPECT_EQ(w->hints(), QStringList({"点击加号增加就餐人数！"}));
  w->show();
  w->form()->老人加按钮->click();
  w->form()->老人加按钮->click();
  // Each click asks for the deposit hint again, so two clicks record it twice.
  EXPECT_EQ(w->hints().count("点击勾选可以自定义押金价格！"), 2);
  ASSERT_NE(visible_balloon_tip(), nullptr) << "a hint of a window on screen shows at once";
  EXPECT_EQ(visible_balloon_tip()->text(), "点击勾选可以自定义押金价格！");
  w->hide();
  EXPECT_EQ(visible_balloon_tip(), nullptr) << "the balloon goes with its window";
  settings("后结算", "10|否", "否");
  auto quiet = open_window();
  quiet->form()->老人加按钮->click();
  // With the switch off, no hint is recorded at all.
  EXPECT_TRUE(quiet->hints().isEmpty());
}

// The hints of an opening are asked for while the window is being built; the cashier sees them
// once it is on screen, above it, at their offsets from its corner.
TEST_F(OrderWindowTest, TheOpeningsHintShowsOnceTheWindowIsOnScreen) {
  struct Case {
    const char* mode;
    const char* state;
    const char* hint;
    QPoint offset;
  };
  // Each offset is measured from the window's top-left corner to the balloon's top-left corner, in
  // screen coordinates.
  const Case cases[] = {{"后结算", "虚席以待", "点击加号增加就餐人数！", {130, 80}},
                        {"后结算", "使用中", "如果客人离开点击结算噢！", {650, 520}},
                        {"先结算", "超时了", "如果客人离开请点击清台,并退还押金", {560, 510}}};
  // The floor widget is the window's parent, as on the real floor.
  QWidget floor;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.state);
    ASSERT_TRUE(conn->run("delete from 账单"));
    settings(c.mode, "10|否", "是");
    table_in(c.state);
    QString seen;
    QPoint at;
    // This callback runs while the window is executing: no balloon may show at first, then one
    // must appear, and its text and offset are recorded.
    answers->expect_dialog("TableOrderWindow", [&](QDialog& d) {
      EXPECT_EQ(visible_balloon_tip(), nullptr) << "not before the window is on screen";
      EXPECT_TRUE(QTest::qWaitFor([] { return visible_balloon_tip() != nullptr; }));
      // If the wait timed out, the dialog is rejected instead of dereferencing a missing balloon.
      if (!visible_balloon_tip()) return int(QDialog::Rejected);
      seen = visible_balloon_tip()->text();
      at = visible_balloon_tip()->mapToGlobal(QPoint(0, 0)) - d.mapToGlobal(QPoint(0, 0));
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(select_floor_table("7"));
    open_table_order_window(&floor);
    answers->verify();
    EXPECT_EQ(seen, c.hint);
    EXPECT_EQ(at, c.offset);
    // Once the window is closed, no balloon is left on screen.
    EXPECT_EQ(visible_balloon_tip(), nullptr);
  }
}

}  // namespace

namespace {

TEST_F(OrderWindowTest, ABillSettledElsewhereIsNotOverwritten) {
  table_in("使用中");
  auto w = open_window();
  auto other = database->connect();
  // Another connection settles the bill and changes its total while this window is still open.
  ASSERT_TRUE(other->run("update 账单 set 结算='1',现金消费='170.00' where 流水=?", {kSerial}));
  answers->expect_message("该账单已经结算或不存在，修改没有保存！");
  // The next change finds the bill settled, warns, and leaves both the party and the other
  // terminal's total in place.
  w->form()->成人加按钮->click();
  answers->verify();
  EXPECT_EQ(bill("成人"), "2");
  EXPECT_EQ(bill("现金消费"), "170.00");
}

}  // namespace

namespace {

// Everything a cashier sees of the window, and what it hands on: each named control's text, state,
// look and place in the tab of focus, each list's cells, widths, scrolling and selection, and the
// party values it leaves in the front desk's state.
QStringList what_the_window_shows(TableOrderWindow& w) {
  // Fixed lines first: title, serial, tag, hints, the focused control's name and the window's
  // geometry.
  QStringList shown{"title " + w.windowTitle(), "serial " + w.serial(), "tag " + w.tag(), "hints " + w.hints().join('|'),
                    "focus " + (w.focusWidget() ? w.focusWidget()->objectName() : QString()),
                    QString("place %1,%2 %3x%4").arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())};
  for (QWidget* c : w.findChildren<QWidget*>()) {
    // Unnamed children and those whose names start with qt_ are skipped, so the lines stay
    // comparable between two windows.
    if (c->objectName().isEmpty() || c->objectName().startsWith("qt_")) continue;
    QString line = c->objectName() + " text=" + c->property("text").toString() + " enabled=" +
                   QString::number(c->isEnabled()) + " visible=" + QString::number(c->isVisibleTo(&w)) +
                   " style=" + c->styleSheet();
    if (auto* b = qobject_cast<QAbstractButton*>(c)) line += " checked=" + QString::number(b->isChecked());
    if (auto* b = qobject_cast<QPushButton*>(c)) line += " default=" + QString::number(b->isDefault());
    // For each list the lines add the scroll positions, current row, selection size, column widths
    // and every cell.
    if (auto* list = qobject_cast<QTableView*>(c)) {
      line += QString(" scroll=%1,%2 current=%3 selected=%4")
                  .arg(list->horizontalScrollBar()->value())
                  .arg(list->verticalScrollBar()->value())
                  .arg(list_current_row(list))
                  .arg(list->selectionModel()->selectedIndexes().size());
      // Columns and rows count from 1 here, as the list helpers expect.
      for (int column = 1; column <= list_model(list)->columnCount(); ++column)
        line += QString(" w%1=%2").arg(column).arg(list_column_width(list, column));
      for (int row = 1; row <= list_row_count(list); ++row) {
        QStringList cells;
        for (int column = 1; column <= list_model(list)->columnCount(); ++column) cells << list_cell(list, row, column);
        line += " [" + cells.join(',') + "]";
      }
    }
    shown << line;
  }
  // The party values and prices the window leaves in the front desk's state are compared as well.
  const FrontDeskState& fd = front_desk_state();
  shown << QString("opened %1 %2 %3 %4").arg(fd.opened_elder_count).arg(fd.opened_adult_count).arg(fd.opened_child_count)
                                         .arg(fd.opened_person_count)
        << "prices " + fd.order_elder_price + " " + fd.order_adult_price + " " + fd.order_child_price
        << "band " + fd.order_band_prices.join('-') << "hotpot " + fd.order_hotpot_settings.join('|');
  return shown;
}

}  // namespace

// Opened again and again, the window the floor keeps gathers neither objects nor header pictures:
// what one opening adds, the next one releases or reuses.
TEST_F(OrderWindowTest, TheKeptWindowDoesNotGrowWithItsOpenings) {
  table_in("使用中");
  // Thirty cart lines give the lists enough rows to scroll and to keep header pictures.
  for (int l = 1; l <= 30; ++l)
    ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('可乐','2','3',?,1)", {kSerial}));
  QWidget floor;
  TableOrderWindow* kept = nullptr;
  std::vector<std::pair<qsizetype, int>> after;  // objects and header pictures after each opening
  for (int opening = 0; opening < 4; ++opening) {
    answers->expect_dialog("TableOrderWindow", [&](QDialog& d) {
      // The pointer is kept so the window can be inspected after the dialog returns.
      kept = static_cast<TableOrderWindow*>(&d);
      QApplication::processEvents();
      // Grabbing twice paints the window twice, so any picture made per paint would show up in the
      // counts.
      d.grab();
      d.grab();
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(select_floor_table("7"));
    open_table_order_window(&floor);
    answers->verify();
    // Objects already scheduled for deletion are removed first, so that only live objects are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(kept);
    int pictures = 0;
    for (QTableView* list : kept->findChildren<QTableView*>()) pictures += header_pictures_kept(list);
    after.emplace_back(kept->findChildren<QObject*>().size(), pictures);
  }
  EXPECT_EQ(floor.findChildren<TableOrderWindow*>().size(), 1u);
  EXPECT_GT(after.back().second, 0) << "the lists' headers keep their pictures for the next opening";
  // Counts from the third opening on are compared with the second, leaving the first free to build
  // what is then reused.
  for (size_t opening = 2; opening < after.size(); ++opening) {
    EXPECT_EQ(after[opening].first, after[1].first) << "objects after opening " << opening + 1;
    EXPECT_EQ(after[opening].second, after[1].second) << "header pictures after opening " << opening + 1;
  }
}

// The floor keeps its order window between openings. Opened for one table and used there, then
// opened for another, it must show what a window made for the other shows: nothing of the first.
TEST_F(OrderWindowTest, AWindowOpenedAgainShowsOnlyTheNextTable) {
  ASSERT_TRUE(conn->run("insert into 锅底 (锅底,价格) values ('清汤','25'),('麻辣','30.5')"));
  ASSERT_TRUE(conn->run("insert into 分类 (名称,类型) values ('饮料','商品类型')"));
  for (int g = 1; g <= 40; ++g)
    ASSERT_TRUE(conn->run("insert into 商品 (名称,数量,价格,拼音,商品类型,状态) values (?,50,'4',?,'饮料','0')",
                          {QString("商品%1").arg(g), g % 2 ? QString("SP") : QString("KL")}));
  ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (8,'A8','一区')"));
  // A free table's serial comes from the clock: both windows below read the same second.
  set_program_clock([] { return QDateTime(QDate(2026, 4, 4), QTime(5, 5, 5)); });
  // The destructor restores the clock when the test ends, even when an ASSERT returns early.
  struct Clock {
    ~Clock() { set_program_clock({}); }
  } restore_clock;
  struct Case {
    const char* mode;
    const char* first_state;
    const char* next_state;
  };
  // Each case opens table 7 in the first state, uses it, then opens table 8 in the next state.
  const Case cases[] = {{"后结算", "使用中", "虚席以待"}, {"后结算", "使用中", "使用中"}, {"先结算", "使用中", "预留中"},
                        {"先结算", "超时了", "停用中"},   {"后结算", "预留中", "使用中"}, {"先结算", "虚席以待", "使用中"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.first_state + " then " + c.next_state);
    ASSERT_TRUE(conn->run("delete from 账单"));
    ASSERT_TRUE(conn->run("delete from 酒水账单"));
    settings(c.mode, "10|否", "否");
    table_in(c.first_state, "真", "150");
    const bool pay_first = QString(c.mode) == "先结算";
    // Paying first, an open table's bill has been paid.
    if (pay_first) ASSERT_TRUE(conn->run("update 账单 set 结算='1'"));
    // Thirty cart lines for table 7, so its lists can be scrolled and a row picked.
    for (int l = 1; l <= 30; ++l)
      ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values (?,'1','4',?,?)",
                            {QString("商品%1").arg(l), kSerial, l}));
    const bool next_open = QString(c.next_state) == "使用中";
    // Only 使用中 counts as open for table 8, and then it gets its own bill with a settled flag that
    // matches the mode.
    ASSERT_TRUE(conn->run("update 桌台 set 状态=?,流水=? where 编号=8", {c.next_state, next_open ? "20260404040404" : ""}));
    if (next_open)
      ASSERT_TRUE(conn->run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,餐具,酒水,成老童,自定义押金,"
                            "结算,时间段,锅底) values ('20260404040404','A8','1','1','0','0','20.00','62.00','2.00',"
                            "'0.00','40.00','假',?,'40-60-30','0')",
                            {pay_first ? "1" : "0"}));

    // A new floor for each case, so the window kept from one case cannot reach the next.
    QWidget floor;
    answers->expect_dialog("TableOrderWindow", [](QDialog& d) {
      auto& w = static_cast<TableOrderWindow&>(d);
      QApplication::processEvents();
      // Used as a cashier uses it: counts, the deposit box, a search, a picked row, scrolled lists.
      w.form()->老人加按钮->click();
      w.form()->后结算_押金选择框->click();
      w.form()->后结算_拼音编辑框->setFocus();
      QTest::keyClick(w.form()->后结算_拼音编辑框, Qt::Key_K);
      for (QTableView* list : {w.form()->商品列表框, w.form()->临时商品列表框}) {
        list->selectRow(3);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      }
      w.move(w.pos() + QPoint(40, 30));
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(select_floor_table("7"));
    open_table_order_window(&floor);
    answers->verify();

    // The same floor opens the window again, now for table 8.
    ASSERT_TRUE(select_floor_table("8"));
    QStringList again;
    TableOrderWindow* kept = nullptr;
    answers->expect_dialog("TableOrderWindow", [&](QDialog& d) {
      kept = static_cast<TableOrderWindow*>(&d);
      QApplication::processEvents();
      again = what_the_window_shows(*kept);
      return int(QDialog::Rejected);
    });
    open_table_order_window(&floor);
    answers->verify();
    EXPECT_EQ(floor.findChildren<TableOrderWindow*>().size(), 1u) << "the one window serves both openings";
    // After it is rejected, the kept window is hidden, not deleted.
    EXPECT_FALSE(kept->isVisible());

    ASSERT_TRUE(select_floor_table("8"));
    // A window newly built for table 8 under the same parent, shown and compared with the kept one
    // line by line.
    TableOrderWindow fresh(&floor);
    fresh.show();
    QApplication::processEvents();
    const QStringList made = what_the_window_shows(fresh);
    ASSERT_EQ(again.size(), made.size());
    for (qsizetype i = 0; i < made.size(); ++i) EXPECT_EQ(again[i], made[i]);
  }
}
