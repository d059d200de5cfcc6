/*
 * Drives the reserve and disable buttons of TableOrderWindow on table 7 and checks the database
 * afterwards: the table's 状态, the 刷新 counter, stock and cart rows, along with the button caption
 * and the dialog result. SetUp logs in and adds table 7. open_window gives the table a state and
 * selects it before it builds the window. Each click is preceded by answers->expect_message and
 * followed by answers->verify, so the message the click must show is queued first and checked
 * afterwards.
 */
#include <QPushButton>

#include <gtest/gtest.h>

#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "program_fixture.h"
#include "ui_TableOrderWindow.h"

namespace {

class TableToggleTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    conn = state().db_connection.get();
    state().period_prices = {"48", "58", "28"};
    // ASSERT ends the test here if either statement fails, so no later check runs against a
    // missing table 7 or an unchanged setting row.
    ASSERT_TRUE(conn->run("update 设置 set 消费模式='后结算', 帮助提示='否' where id=1"));
    ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
  }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void.
  std::unique_ptr<TableOrderWindow> open_window(const QString& table_state) {
    EXPECT_TRUE(conn->run("update 桌台 set 状态=? where 编号=7", {table_state}));
    EXPECT_TRUE(select_floor_table("7"));
    auto w = std::make_unique<TableOrderWindow>();
    // -1 is neither Accepted nor Rejected, so a later result() check can tell whether the click
    // closed the dialog.
    w->setResult(-1);
    return w;
  }
  // Three beers (goods 1) into the window's cart.
  void order_beer(TableOrderWindow& w) {
    GoodsPick beer;
    // The window's serial ties the bill line to this window's order, which is how the toggle tests
    // find and give back the cart.
    beer.serial = w.serial();
    beer.goods_id = "1";
    beer.name = "啤酒";
    // With 5 in stock and stock kept, three beers leave 2, the figure the give-back test checks
    // before clicking.
    beer.quantity = 3;
    beer.unit_price = "4.50";
    beer.keep_stock = true;
    ASSERT_EQ(order_goods(*conn, beer).outcome, db::Outcome::Done);
  }
  QString table_state() { return first_value(*conn, "select 状态 from 桌台 where 编号=7"); }
  // Tests compare this before and after a click: it must change on success and stay put on refusal
  // or failure.
  QString counter() { return first_value(*conn, "select 刷新 from 刷新 where id=1"); }
  db::Connection* conn = nullptr;
};

}  // namespace

// Each row flips one state and back. For example, the first row starts at 虚席以待, presses 按钮EX5
// while it reads 预留, and must leave 预留中 with the caption now 闲置.
TEST_F(TableToggleTest, ReserveAndDisableTakeAFreeTableOutOfUseAndGiveItBack) {
  const struct {
    const char* before;
    bool reserve;  // else the disable button
    const char* caption_before;
    const char* after;
    const char* caption_after;
  } cases[] = {
      {"虚席以待", true, "预留", "预留中", "闲置"},
      {"预留中", true, "闲置", "虚席以待", "预留"},
      {"虚席以待", false, "停用", "停用中", "闲置"},
      {"停用中", false, "闲置", "虚席以待", "停用"},
  };
  for (const auto& c : cases) {
    auto w = open_window(c.before);
    QPushButton* button = c.reserve ? w->form()->按钮EX5 : w->form()->按钮EX4;
    ASSERT_EQ(button->text(), c.caption_before) << c.before;
    const QString before = counter();
    answers->expect_message("操作成功");
    if (c.reserve) w->on_order_reserve_clicked();
    else w->on_order_disable_clicked();
    EXPECT_EQ(table_state(), c.after) << c.before;
    EXPECT_EQ(button->text(), c.caption_after);
    EXPECT_NE(counter(), before);
    EXPECT_EQ(w->result(), QDialog::Accepted);
    answers->verify();
  }
}

// Each button only undoes its own state: 停用中 is refused by reserve and 预留中 by disable, besides
// tables in use.
TEST_F(TableToggleTest, OtherStatesAreRefusedAndNothingChanges) {
  const struct {
    const char* state;
    bool reserve;
  } cases[] = {{"停用中", true}, {"使用中", true}, {"超时了", true}, {"预留中", false}, {"使用中", false}};
  for (const auto& c : cases) {
    auto w = open_window(c.state);
    const QString before = counter();
    answers->expect_message("当前状态无法更改，只有预留和停用才可以操作");
    if (c.reserve) w->on_order_reserve_clicked();
    else w->on_order_disable_clicked();
    EXPECT_EQ(table_state(), c.state);
    EXPECT_EQ(counter(), before);
    EXPECT_EQ(w->result(), -1) << c.state;  // the window stays
    answers->verify();
  }
}

// A second connection changes the table after the window has read it, so the reserve click must
// notice the stale state instead of overwriting 使用中.
TEST_F(TableToggleTest, ATableChangedOnAnotherTerminalIsNotReservedAndKeepsTheCart) {
  ASSERT_TRUE(conn->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',5,'0')"));
  auto w = open_window("虚席以待");
  order_beer(*w);
  auto other = database->connect();
  ASSERT_TRUE(other->run("update 桌台 set 状态='使用中',流水='20260304050607' where 编号=7"));
  const QString before = counter();
  answers->expect_message("操作失败：该桌台的状态已在其他终端更改，请重新选择桌台");
  w->on_order_reserve_clicked();
  EXPECT_EQ(table_state(), "使用中");
  EXPECT_EQ(w->form()->按钮EX5->text(), "预留");
  EXPECT_EQ(counter(), before);
  EXPECT_EQ(w->result(), -1);
  // The bill line and the serial's 流水预留 row both survive, so the operator keeps the order they
  // were taking.
  EXPECT_EQ(first_value(*conn, "select count(*) from 酒水账单 where 流水=?", {w->serial()}), "1")
      << "the window stays open with its order";
  EXPECT_EQ(first_value(*conn, "select count(*) from 流水预留 where 流水=?", {w->serial()}), "1");
}

// 无限库存='否' makes ordering take real stock, so giving it back is visible as 5 → 2 → 5.
TEST_F(TableToggleTest, TheTogglesGiveBackTheGoodsOfTheOrderInTheCart) {
  ASSERT_TRUE(conn->run("update 设置 set 无限库存='否' where id=1"));
  ASSERT_TRUE(conn->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',5,'0')"));
  // Each pass starts from stock 5 only because the previous toggle gave the three beers back.
  for (const bool reserve : {true, false}) {
    auto w = open_window("虚席以待");
    order_beer(*w);
    ASSERT_EQ(first_value(*conn, "select 数量 from 商品 where id=1"), "2");
    answers->expect_message("操作成功");
    if (reserve) w->on_order_reserve_clicked();
    else w->on_order_disable_clicked();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(first_value(*conn, "select 数量 from 商品 where id=1"), "5") << reserve;
    EXPECT_EQ(first_value(*conn, "select count(*) from 酒水账单"), "0");
    // Destroying the window is what releases its serial; the toggle alone leaves the 流水预留 row in
    // place.
    w.reset();
    EXPECT_EQ(first_value(*conn, "select count(*) from 流水预留"), "0") << "the closed window's serial is given back";
    answers->verify();
  }
}
