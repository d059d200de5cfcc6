/*
 * Drives the table order window against a seeded database to check goods picks, take-backs, pinyin
 * and category search, settling, and each way out of the window. Each test queues on answers the
 * dialogs and messages it expects, then calls the window's handlers or clicks its buttons; the
 * queued callbacks act as the quantity pad or the payment windows, and answers->verify confirms
 * every expectation was met. Results are read both from the window's lists and labels and from the
 * database through the program's own connection, so stock, bill, pending lines and shift rows can
 * be compared with what the window shows.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "core/kit/list_view.h"
#include "frontdesk/order_window/quantity_pad_window.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "program_fixture.h"
#include "ui_ClearTableWindow.h"
#include "ui_SecondConsumptionWindow.h"
#include "ui_TableOrderWindow.h"
#include "widget_helpers.h"

namespace {

// Serial shared by the bill open_table writes and by the 二消表 lines checked under 自动编号.
const QString kSerial = "20260304050607";

// Typed on the pad's keys ("<" is the backspace key), then confirmed.
std::function<int(QDialog&)> pad_typing(const QString& keys) {
  // Each key becomes a button name: '<' is 清除按钮 and any other character is "按钮" plus that
  // character, so "1<" types 1 and then erases it, leaving the box empty.
  return [keys](QDialog& d) {
    for (QChar k : keys) control<QPushButton>(&d, k == '<' ? QString("清除按钮") : "按钮" + QString(k))->click();
    // 按钮EX1 confirms, and the dialog's own result goes back to the window that asked.
    control<QPushButton>(&d, "按钮EX1")->click();
    return d.result();
  };
}
// Rejected is returned only when close() succeeds; -1 is returned otherwise, so a refused close
// shows up as an unexpected result.
int pad_closed(QDialog& d) { return d.close() ? QDialog::Rejected : -1; }

// Table 7 "A7" and goods: beer (id 1, stock 5, 4.50, PJ), cola (id 2, stock 0, 3.00, KL), one
// hot-pot base (id 1, 28.00). The settings keep stock and show no tips.
class OrderingTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    // The program's own connection, so rows the test writes and reads are the ones the windows
    // use.
    conn = state().db_connection.get();
    // Current period prices; adult 58 and child 28 appear in the totals of free tables, e.g. 58 +
    // 20 deposit + 2 tableware for one adult.
    state().period_prices = {"48", "58", "28"};
    ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
    // Goods 3 has a pinyin holding '%' and '_' so the search tests can check that these characters
    // match only themselves.
    ASSERT_TRUE(conn->run("insert into 商品 (id,名称,价格,数量,拼音,状态,商品类型) values "
                          "(1,'啤酒','4.50',5,'PJ','0','酒水'),(2,'可乐','3.00',0,'KL','0','饮料'),"
                          "(3,'百分_饮','2.00',9,'B%_Y','0','饮料')"));
    // Only one hot-pot base remains, so row 1 of the base list is always 番茄锅 at 28.00.
    ASSERT_TRUE(conn->run("delete from 锅底"));
    ASSERT_TRUE(conn->run("insert into 锅底 (id,锅底,价格) values (1,'番茄锅','28.00')"));
    ASSERT_TRUE(conn->run("insert into 分类 (名称,类型) values ('饮料','商品类型')"));
    // Pay after the meal with limited stock is the default that each test can change.
    settings("后结算", "否");
  }

  void settings(const QString& mode, const QString& unlimited) {
    // Deposit 20 and tableware 2 are per person: with three people the bill holds 60.00 and 6.00.
    ASSERT_TRUE(conn->run("update 设置 set 消费模式=?,无限库存=?,锅底='10|否',帮助提示='否',押金='20',餐具='2',"
                          "打印='否|1|否|1|否|1' where id=1",
                          {mode, unlimited}));
  }
  // An open table with a bill of two adults at 40/60/30 (164.00 with deposit 40.00); paying
  // first the bill is already settled.
  void open_table(bool paid = false) {
    // The table is marked in use under kSerial so the window loads this bill instead of starting a
    // new one.
    ASSERT_TRUE(conn->run("update 桌台 set 状态='使用中',流水=? where 编号=7", {kSerial}));
    // The bill uses its own prices 40-60-30: two adults make 120.00, plus deposit 40.00 and
    // tableware 4.00, for 164.00; 结算 is "1" only when paid is true.
    ASSERT_TRUE(conn->run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,餐具,酒水,成老童,自定义押金,"
                          "结算,时间段,锅底) values (?,'A7','2','0','2','0','40.00','164.00','4.00','0.00','120.00',"
                          "'假',?,'40-60-30','0')",
                          {kSerial, paid ? "1" : "0"}));
  }
  std::unique_ptr<TableOrderWindow> open_window() {
    EXPECT_TRUE(select_floor_table("7"));
    auto w = std::make_unique<TableOrderWindow>();
    // Shown so tests can check isVisible after a way out closes it.
    w->show();
    return w;
  }
  // A free table's window with one adult, so that goods can be picked.
  std::unique_ptr<TableOrderWindow> window_with_a_party() {
    auto w = open_window();
    // One adult is needed before goods can be picked (see NoPicksWithoutAParty).
    w->form()->成人加按钮->click();
    return w;
  }
  // Picks the goods of the row with the keys typed on the pad, and the message that follows.
  void pick(TableOrderWindow& w, int row, const QString& keys, const QString& message = {}) {
    // Expectations are queued before the double click because the pad and the message come up
    // inside the handler call.
    answers->expect_dialog("QuantityPadWindow", pad_typing(keys));
    if (!message.isEmpty()) answers->expect_message(message);
    w.on_order_goods_double_clicked(row);
  }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(*conn, sql, values); }
  QString stock(int goods) { return value("select 数量 from 商品 where id=?", {goods}); }
  QString cart(TableOrderWindow& w) {
    QStringList rows;
    QTableView* list = w.form()->临时商品列表框;
    // List rows and cells are 1-based; columns 2, 3 and 4 are name, quantity and amount, giving
    // e.g. "啤酒:3:13.50".
    for (int r = 1; r <= list_row_count(list); ++r) rows << list_cell(list, r, 2) + ":" + list_cell(list, r, 3) + ":" + list_cell(list, r, 4);
    return rows.join(',');
  }

  db::Connection* conn = nullptr;
};

}  // namespace

TEST_F(OrderingTest, PadKeysAndWhatItReturns) {
  QuantityPadWindow pad;
  pad.show();
  EXPECT_EQ(pad.windowTitle(), "请输入增减的数量");
  // Clear removes the last digit: 1,0,9 gives "109", clear leaves "10", then 5 gives "105".
  for (const char* key : {"按钮1", "按钮0", "按钮9", "清除按钮", "按钮5"}) control<QPushButton>(&pad, key)->click();
  QLineEdit* box = control<QLineEdit>(&pad, "编辑框EX1");
  EXPECT_EQ(box->text(), "105");
  // Four clears on three digits show that clearing an empty box leaves it empty.
  for (int i = 0; i < 4; ++i) control<QPushButton>(&pad, "清除按钮")->click();
  EXPECT_EQ(box->text(), "");
  QTest::keyClicks(box, "12");
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(pad.quantity(), "12");
  EXPECT_EQ(pad.result(), QDialog::Accepted);

  answers->expect_dialog("QuantityPadWindow", pad_typing("0123456789"));
  // ask_quantity returns the confirmed text as typed, with no parsing.
  EXPECT_EQ(ask_quantity(nullptr), "0123456789");
  answers->expect_dialog("QuantityPadWindow", pad_closed);
  EXPECT_EQ(ask_quantity(nullptr), std::nullopt) << "an earlier confirmed text is never reused";

  struct Case {
    const char* typed;
    std::optional<long long> quantity;
  };
  // whole_quantity accepts only a positive whole number, with surrounding spaces trimmed; zero,
  // negative, fractional, non-numeric, empty and the too-large 9999999 all give nullopt.
  for (const Case& c : {Case{"3", 3}, Case{" 12 ", 12}, Case{"0", std::nullopt}, Case{"-2", std::nullopt},
                        Case{"1.5", std::nullopt}, Case{"abc", std::nullopt}, Case{"", std::nullopt},
                        Case{"9999999", std::nullopt}})
    EXPECT_EQ(whole_quantity(c.typed), c.quantity) << c.typed;
}

TEST_F(OrderingTest, PickingGoodsAgainstStock) {
  auto w = window_with_a_party();
  Ui::TableOrderWindow* f = w->form();
  ASSERT_EQ(list_cell(f->商品列表框, 1, 2), "啤酒");

  answers->expect_message("库存不足现在剩余0件、如果您嫌添加商品数量麻烦!\n请到设置里面开启无限商品库存数量");
  // Cola has no stock, so the refusal comes before any pad is shown.
  w->on_order_goods_double_clicked(2);  // cola, none left: no pad
  // Six asked against a stock of five is refused after the pad.
  pick(*w, 1, "6", "库存不足");
  pick(*w, 1, "0", "请输入正整数数量");
  // A closed pad adds nothing and shows no message; the cart and the stock stay empty and at 5.
  answers->expect_dialog("QuantityPadWindow", pad_closed);
  w->on_order_goods_double_clicked(1);
  answers->verify();
  EXPECT_EQ(cart(*w), "");
  EXPECT_EQ(stock(1), "5");

  answers->expect_dialog("QuantityPadWindow", pad_typing("3"));
  // Column 5 of a goods row acts like a double click on it.
  w->on_order_goods_cell_clicked(1, 5);  // the "增加" column
  w->on_order_goods_cell_clicked(1, 2);  // any other column does nothing
  answers->verify();
  // Three beers at 4.50 make 13.50, and the stock drops from 5 to 2 both in the list and in the
  // table.
  EXPECT_EQ(cart(*w), "啤酒:3:13.50");
  EXPECT_EQ(list_cell(f->商品列表框, 1, 3), "2");
  EXPECT_EQ(stock(1), "2");
  // The 酒水账单 line holds the quantity, the line amount 13.5 in 单价, and the goods id.
  EXPECT_EQ(value("select concat(数量,'|',单价,'|',商品编号) from 酒水账单"), "3|13.5|1");
  EXPECT_EQ(f->后结算_酒水锅底价格标签->text(), "13.50");
  EXPECT_EQ(f->后结算_合计标签->text(), "93.50");  // 58 + 20 + 2 + 13.50

  // Another terminal sells the last two: the shown stock is stale, the database refuses.
  ASSERT_TRUE(conn->run("update 商品 set 数量=0 where id=1"));
  // The database's stock check refuses the pick even though the list still showed 2, and the list
  // is then reloaded.
  pick(*w, 1, "2", "库存不足");
  EXPECT_EQ(list_cell(f->商品列表框, 1, 3), "0") << "the list shows what is really left";
  EXPECT_EQ(stock(1), "0");
  EXPECT_EQ(cart(*w), "啤酒:3:13.50");
}

TEST_F(OrderingTest, UnlimitedStockNeverChecksOrChangesIt) {
  // Only the exact value "否" limits stock: "是", an empty value and "否" with a trailing space all
  // act as unlimited.
  for (const char* unlimited : {"是", "", "否 "}) {
    SCOPED_TRACE(unlimited);
    settings("后结算", unlimited);
    auto w = window_with_a_party();
    // Seven colas are accepted against a shown stock of 0 and cost 21.00; the stock is left
    // unchanged.
    pick(*w, 2, "7");  // cola shows 0 in stock
    EXPECT_EQ(cart(*w), "可乐:7:21.00");
    EXPECT_EQ(stock(2), "0");
    EXPECT_EQ(list_cell(w->form()->商品列表框, 2, 3), "0");
  }
}

TEST_F(OrderingTest, NoPicksWithoutAParty) {
  auto w = open_window();
  answers->expect_message("操作失败，请添加就餐人");
  // Without a party the goods double click is refused, as is the base double click below, and no
  // 酒水账单 row is written.
  w->on_order_goods_double_clicked(1);
  answers->expect_message("您还没有选择用户");
  w->on_order_potbase_double_clicked(1);
  answers->verify();
  EXPECT_EQ(value("select count(*) from 酒水账单"), "0");
}

TEST_F(OrderingTest, CategoryAndPinyinSearch) {
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  const auto listed = [&] {
    QStringList names;
    for (int r = 1; r <= list_row_count(f->商品列表框); ++r) names << list_cell(f->商品列表框, r, 2);
    return names.join(',');
  };
  EXPECT_EQ(listed(), "啤酒,可乐,百分_饮");
  // Category row 1 narrows the list to the goods of type 饮料.
  w->on_order_category_cell_clicked(1, 3);
  EXPECT_EQ(listed(), "可乐,百分_饮");
  // Typing is shown in upper case, and the pinyin search covers all goods, not only the chosen
  // category: "P" finds 啤酒 from PJ.
  QTest::keyClicks(f->后结算_拼音编辑框, "p");
  EXPECT_EQ(f->后结算_拼音编辑框->text(), "P");
  EXPECT_EQ(listed(), "啤酒");
  struct Case {
    const char* typed;
    const char* box;
    const char* found;
  };
  // Matching is by substring and the text is taken literally: "%" and "_" each find only B%_Y,
  // "P%" finds nothing, and the quoted text matches no pinyin at all.
  for (const Case& c : {Case{"kl", "KL", "可乐"}, Case{"%", "%", "百分_饮"}, Case{"_", "_", "百分_饮"},
                        Case{"p%", "P%", ""}, Case{"' or 1=1 -- ", "' OR 1=1 -- ", ""}}) {
    SCOPED_TRACE(c.typed);
    f->后结算_拼音编辑框->clear();
    QTest::keyClicks(f->后结算_拼音编辑框, c.typed);
    EXPECT_EQ(f->后结算_拼音编辑框->text(), c.box);
    EXPECT_EQ(listed(), c.found);
  }
}

TEST_F(OrderingTest, TakingBackFromTheCart) {
  auto w = window_with_a_party();
  Ui::TableOrderWindow* f = w->form();
  pick(*w, 1, "3");
  // Column 4 of the base list adds the base, shown in the cart and in 锅底费用标签.
  w->on_order_potbase_cell_clicked(1, 4);
  EXPECT_EQ(cart(*w), "啤酒:3:13.50,番茄锅:1:28.00");
  EXPECT_EQ(f->锅底费用标签->text(), "28.00");
  w->on_order_category_cell_clicked(1, 1);  // the goods list narrowed to drinks

  answers->expect_dialog("QuantityPadWindow", pad_typing("4"));
  answers->expect_message("您输入的数量不能大于商品的数量");
  // Taking back 4 of 3 is refused with a message and changes nothing.
  w->on_order_cart_double_clicked(1);
  w->on_order_cart_cell_clicked(1, 3);  // only the "减少" column acts
  answers->expect_dialog("QuantityPadWindow", pad_typing("1"));
  // Column 7 of a cart row takes back: one beer is returned, leaving 2 at 9.00 and a stock of 3.
  w->on_order_cart_cell_clicked(1, 7);
  answers->verify();
  EXPECT_EQ(cart(*w), "啤酒:2:9.00,番茄锅:1:28.00");
  EXPECT_EQ(stock(1), "3");
  // A take-back reloads the goods list unfiltered, dropping the drinks category chosen above.
  EXPECT_EQ(list_row_count(f->商品列表框), 3) << "back to all offered goods";
  EXPECT_EQ(list_cell(f->商品列表框, 1, 3), "3");

  w->on_order_cart_double_clicked(2);  // the base goes at once, without the pad
  pick(*w, 1, "1");
  answers->expect_dialog("QuantityPadWindow", pad_typing("2"));
  // With 3 beers again (stock 2), taking back 2 leaves 1 beer at 4.50 and a stock of 4; the base
  // fee is now 0.00.
  w->on_order_cart_double_clicked(1);
  EXPECT_EQ(cart(*w), "啤酒:1:4.50");
  EXPECT_EQ(stock(1), "4");
  EXPECT_EQ(f->后结算_酒水锅底价格标签->text(), "4.50");
  EXPECT_EQ(f->锅底费用标签->text(), "0.00");
}

// A pick or a take-back that fails says why after its own words: the goods row another till
// holds, or the server known not to answer.
TEST_F(OrderingTest, AFailedPickOrTakeBackSaysWhy) {
  auto w = window_with_a_party();
  pick(*w, 1, "2");
  ASSERT_EQ(cart(*w), "啤酒:2:9.00");
  // Second connection standing for another till.
  auto other = database->connect();
  struct Case {
    const char* cause;
    std::function<void()> begin, end;
    QString why;
  } cases[] = {
      {"goods row held",
       [&] {
         // Holding the beer row with select ... for update makes the window's own stock update
         // fail, which is reported as a row in use.
         ASSERT_TRUE(other->run("start transaction"));
         ASSERT_TRUE(other->query("select * from 商品 where id=1 for update"));
       },
       [&] { ASSERT_TRUE(other->run("rollback")); }, "该商品正被其他收银台使用，请稍后再试"},
      {"server known not to answer", [&] { conn->set_server_watch([] { return false; }, {}); },
       [&] { conn->set_server_watch({}, {}); }, "数据库服务器没有回应"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    c.begin();
    // Each failure adds the cause after the action's own message, and the cart line of 2 and the
    // stock of 3 stay as they were.
    pick(*w, 1, "1", "加入失败\n" + c.why);
    // expect_dialog returns the answers object, so the message can be queued after it in one
    // chain.
    answers->expect_dialog("QuantityPadWindow", pad_typing("1")).expect_message("操作失败\n" + c.why);
    w->on_order_cart_double_clicked(1);
    answers->verify();
    // The lock or the watch is released before the checks and the next case.
    c.end();
    EXPECT_EQ(stock(1), "3");
    EXPECT_EQ(value("select 数量 from 酒水账单"), "2");
  }
}

// An empty pad (or a 0) takes back nothing: the quantity and the stock stay, the line is priced
// at the goods' price as it is now, and paying first on an open table its pending line follows.
TEST_F(OrderingTest, AnEmptyPadTakesBackNothingAndPricesTheLineAnew) {
  struct Case {
    const char* mode;
    bool open;
    const char* keys;
  } cases[] = {{"后结算", false, ""}, {"后结算", false, "0"}, {"先结算", true, "1<"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " keys '" + c.keys + "'");
    // Each case starts from a free table 7 with no bill, lines or pending lines, and beer back at
    // 4.50 with a stock of 5.
    ASSERT_TRUE(conn->run("delete from 账单"));
    ASSERT_TRUE(conn->run("delete from 酒水账单"));
    ASSERT_TRUE(conn->run("delete from 二消表"));
    ASSERT_TRUE(conn->run("update 商品 set 价格='4.50',数量=5 where id=1"));
    ASSERT_TRUE(conn->run("update 桌台 set 状态='虚席以待',流水='' where 编号=7"));
    settings(c.mode, "否");
    // Only the paying-first case opens a paid bill, so its picks become pending lines under
    // kSerial.
    if (c.open) open_table(true);
    auto w = c.open ? open_window() : window_with_a_party();
    pick(*w, 1, "3");
    EXPECT_EQ(cart(*w), "啤酒:3:13.50");
    // The price change after the pick is what the empty pad must take up.
    ASSERT_TRUE(conn->run("update 商品 set 价格='5.20' where id=1"));

    answers->expect_dialog("QuantityPadWindow", pad_closed);
    w->on_order_cart_double_clicked(1);
    EXPECT_EQ(cart(*w), "啤酒:3:13.50") << "a pad closed takes back nothing and prices nothing";

    answers->expect_dialog("QuantityPadWindow", pad_typing(c.keys));
    // An empty or zero quantity takes back nothing but prices the line again: 3 × 5.20 gives
    // 15.60, and the stock stays at 2.
    w->on_order_cart_double_clicked(1);
    answers->verify();
    EXPECT_EQ(cart(*w), "啤酒:3:15.60");
    EXPECT_EQ(stock(1), "2");
    EXPECT_EQ(w->form()->后结算_酒水锅底价格标签->text(), "15.60");
    if (c.open) {
      // Paying first, the pending line follows with the same 3 and 15.6, and 本次消费 shows 15.60.
      EXPECT_EQ(value("select concat(数量,':',单价) from 二消表 where 自动编号=?", {kSerial}), "3:15.6");
      EXPECT_EQ(w->form()->后结算_本次消费编辑框->text(), "15.60");
    }
  }

  // Goods deleted since leave nothing to price the line at: it keeps its amount.
  ASSERT_TRUE(conn->run("delete from 商品 where id=1"));
  // The last case left table 7 open with its 15.60 line, so this window loads that line again.
  auto w = open_window();
  answers->expect_dialog("QuantityPadWindow", pad_typing(""));
  w->on_order_cart_double_clicked(1);
  answers->verify();
  EXPECT_EQ(cart(*w), "啤酒:3:15.60");
}

TEST_F(OrderingTest, PayingFirstOnAnOpenTablePicksArePendingLines) {
  settings("先结算", "否");
  open_table(true);
  auto w = open_window();
  Ui::TableOrderWindow* f = w->form();
  pick(*w, 1, "2");
  // Paying first on an open table, both the beers and the base become 二消表 lines under the bill's
  // serial.
  w->on_order_potbase_double_clicked(1);
  EXPECT_EQ(value("select group_concat(concat(名称,':',数量,':',单价) order by id) from 二消表 where 自动编号=?",
                  {kSerial}),
            "啤酒:2:9,番茄锅:1:28.00");
  EXPECT_EQ(list_row_count(f->二次消费列表框), 2);
  // 本次消费 is 9.00 + 28.00 = 37.00; after one beer is taken back it is 4.50 + 28.00 = 32.50.
  EXPECT_EQ(f->后结算_本次消费编辑框->text(), "37.00");
  answers->expect_dialog("QuantityPadWindow", pad_typing("1"));
  w->on_order_cart_double_clicked(1);
  EXPECT_EQ(value("select group_concat(concat(名称,':',数量,':',单价) order by id) from 二消表"), "啤酒:1:4.5,番茄锅:1:28.00");
  EXPECT_EQ(f->后结算_本次消费编辑框->text(), "32.50");

  // On a free table paying first, picks go into the bill's lines only.
  ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (8,'A8','一区')"));
  ASSERT_TRUE(select_floor_table("8"));
  TableOrderWindow free_table;
  free_table.form()->成人加按钮->click();
  pick(free_table, 1, "1");
  // On a free table no pending lines are written; the single pick is a 酒水账单 line under the new
  // serial.
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {free_table.serial()}), "0");
  EXPECT_EQ(value("select count(*) from 酒水账单 where 流水=?", {free_table.serial()}), "1");
}

TEST_F(OrderingTest, SettleNeedsThePermissionAndATotal) {
  open_table();
  auto w = open_window();
  // Only entry 7 is "0", and it is the entry that gates settling.
  state().user_permissions = QStringList({"1", "1", "1", "1", "1", "1", "1", "0", "1"});
  answers->expect_message("对不起您没有权限操作此项！");
  w->form()->后结算_结算按钮->click();
  state().user_permissions[7] = "1";
  // With the total cleared, the handler refuses because there is no party.
  w->form()->后结算_合计标签->clear();
  answers->expect_message("没有用户就餐不能结算");
  w->on_order_settle_clicked();
  answers->verify();
  EXPECT_TRUE(w->isVisible());
}

TEST_F(OrderingTest, SettleOpensTheCheckoutAndAPayFirstCollectClosesWithTagJs) {
  open_table();
  auto later = open_window();
  answers->expect_dialog("CheckoutWindow", [&](QDialog& d) {
    // The checkout dialog is owned by the order window, and closing it without collecting returns
    // Rejected.
    EXPECT_EQ(d.parentWidget(), later.get());
    EXPECT_EQ(static_cast<CheckoutWindow&>(d).form() != nullptr, true);
    return d.close() ? QDialog::Rejected : -1;
  });
  later->form()->后结算_结算按钮->click();
  answers->verify();
  EXPECT_TRUE(later->isVisible()) << "a checkout closed without collecting leaves the order open";
  later->hide();

  settings("先结算", "否");
  ASSERT_TRUE(conn->run("insert into 桌台 (编号,桌号,区位) values (8,'A8','一区')"));
  ASSERT_TRUE(select_floor_table("8"));
  TableOrderWindow w;
  w.show();
  w.form()->成人加按钮->click();
  pick(w, 1, "2");
  // 58 for one adult, 20 deposit, 2 tableware and 9.00 for two beers make 89.00.
  EXPECT_EQ(w.form()->后结算_合计标签->text(), "89.00");  // 58 + 20 + 2 + 9
  answers->expect_dialog("CheckoutWindow", [this](QDialog& d) {
    auto& checkout = static_cast<CheckoutWindow&>(d);
    checkout.form();
    control<QLineEdit>(&d, "结算_金额编辑框")->setText("100");
    // Collecting 100 against 89.00 leaves 11 in change.
    answers->expect_message("操作成功!实收:100  应收:89.00  找零:11");
    checkout.on_checkout_collect_clicked();
    return d.result();
  });
  w.on_order_settle_clicked();
  answers->verify();
  // A collect in the checkout closes the order window as accepted with tag "js"; the bill is
  // settled at 89.00 with 9.00 of drinks and the table stays in use.
  EXPECT_EQ(w.tag(), "js");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(value("select concat(结算,'|',现金消费,'|',酒水) from 账单 where 流水=?", {w.serial()}), "1|89.00|9.00");
  EXPECT_EQ(value("select 状态 from 桌台 where 编号=8"), "使用中");
}

TEST_F(OrderingTest, ExitOnAnUnopenedOrderCancelsIt) {
  // In both modes, leaving a window whose bill was never opened returns the goods to stock and
  // removes its lines, and no bill is written.
  for (const char* mode : {"后结算", "先结算"}) {
    SCOPED_TRACE(mode);
    settings(mode, "否");
    auto w = window_with_a_party();
    pick(*w, 1, "3");
    w->on_order_potbase_double_clicked(1);
    ASSERT_EQ(stock(1), "2");
    w->form()->开台_退保按钮->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stock(1), "5");
    EXPECT_EQ(value("select count(*) from 酒水账单"), "0");
    EXPECT_EQ(value("select count(*) from 账单"), "0");
  }
}

TEST_F(OrderingTest, ExitAfterTheMealHandsTheTotalToTheFloor) {
  open_table();
  auto w = open_window();
  pick(*w, 1, "2");
  w->form()->开台_退保按钮->click();
  EXPECT_FALSE(w->isVisible());
  // 164.00 of the bill plus 2 × 4.50 gives 173.00, which is written to the bill and handed to the
  // floor panel.
  EXPECT_EQ(front_desk_state().floor_panel.total, "173.00");
  EXPECT_EQ(value("select 现金消费 from 账单"), "173.00");
  EXPECT_EQ(stock(1), "3") << "the lines of an opened bill stay";
}

TEST_F(OrderingTest, PayFirstSaveBooksGoodsGivenBack) {
  settings("先结算", "否");
  open_table(true);
  // A paid bill whose three beers (13.50) are already booked: 164.00 + 13.50 = 177.50 in the bill
  // and in its shift income.
  ASSERT_TRUE(conn->run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('啤酒','3','13.5',?,'1')", {kSerial}));
  ASSERT_TRUE(conn->run("update 账单 set 酒水='13.50',现金消费='177.50'"));
  ASSERT_TRUE(conn->run("insert into 交班 (流水,桌号,消费类型,收入) values (?,'A7','消费金额','177.50')", {kSerial}));
  ASSERT_TRUE(select_floor_table("7"));
  auto w = std::make_unique<TableOrderWindow>();
  w->show();
  // On a paid open table the exit button reads 保存.
  ASSERT_EQ(w->form()->开台_退保按钮->text(), "保存");
  answers->expect_dialog("QuantityPadWindow", pad_typing("3"));
  w->on_order_cart_double_clicked(1);
  // Giving back all three beers makes this visit -13.50 and raises the stock from 5 to 8.
  EXPECT_EQ(w->form()->后结算_本次消费编辑框->text(), "-13.50");
  EXPECT_EQ(stock(1), "8");
  answers->expect_message("退还商品成功，本次消费【 -13.50 】请返回消费者金额");
  w->form()->开台_退保按钮->click();
  answers->verify();
  EXPECT_FALSE(w->isVisible());
  // Saving books the refund as one shift row with 支出 13.50, and the bill drops from 177.50 to
  // 164.00.
  EXPECT_EQ(value("select concat_ws('|',流水,桌号,消费类型,支出,操作员,交班状态) from 交班 where 支出 is not null"),
            kSerial + "|A7|退还剩余商品|13.50|admin|0");
  EXPECT_EQ(value("select 现金消费 from 账单"), "164.00") << "what the bill took, less the refund";
  EXPECT_EQ(front_desk_state().floor_panel.total, "164.00");
}

TEST_F(OrderingTest, PayFirstSecondConsumptionMustBePaidBeforeLeaving) {
  settings("先结算", "否");
  open_table(true);
  auto w = open_window();
  pick(*w, 1, "2");
  ASSERT_EQ(w->form()->后结算_本次消费编辑框->text(), "9.00");

  // Both ways out open the payment first; closed unpaid, the window stays and nothing is booked.
  QString seen_due;
  const auto not_paid = [&seen_due](QDialog& d) {
    seen_due = static_cast<SecondConsumptionWindow&>(d).form()->结算应收标签->text();
    d.reject();
    return int(QDialog::Rejected);
  };
  // Both the 保存 button and 按钮EX3 must open the payment first; when it is rejected, the window
  // stays and no shift row is written.
  for (QPushButton* way_out : {w->form()->开台_退保按钮, w->form()->按钮EX3}) {
    seen_due.clear();
    answers->expect_dialog("SecondConsumptionWindow", not_paid);
    way_out->click();  // not paid: no clear-table window either
    answers->verify();
    EXPECT_EQ(seen_due, "9.00") << way_out->objectName().toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(value("select count(*) from 交班"), "0") << "the income is booked by its payment";
  }

  answers->expect_dialog("SecondConsumptionWindow", [](QDialog& d) {
    auto& pay = static_cast<SecondConsumptionWindow&>(d);
    pay.form()->结算_金额编辑框->setText("9");
    pay.on_second_pay_collect_clicked();
    return pay.result();
  });
  answers->expect_message("二次消费成功");
  answers->expect_dialog("ClearTableWindow", [this](QDialog& d) {
    auto& clear = static_cast<ClearTableWindow&>(d);
    // A clearing refund of 0 stays within the 9.00 that this visit's shift rows took.
    clear.form()->清台编辑框->setText("0");  // no more than the 9.00 its shift rows took
    answers->expect_message("操作成功");
    clear.on_clear_table_confirm_clicked();
    return clear.result();
  });
  w->form()->按钮EX3->click();
  answers->verify();
  EXPECT_EQ(value("select count(*) from 交班 where 消费类型='二次消费金额'"), "1");
  EXPECT_FALSE(w->isVisible());
}

TEST_F(OrderingTest, CloseBoxKeepsOtherTerminalsPendingLines) {
  settings("先结算", "否");
  open_table(true);
  // A pending line under another serial stands for another terminal's order.
  ASSERT_TRUE(conn->run("insert into 二消表 (名称,数量,单价,编号,自动编号) values ('可乐','1','3',2,'20990101000000')"));
  auto w = open_window();
  pick(*w, 1, "1");
  answers->verify();
  // The close box takes the payment of what was picked.
  answers->expect_dialog("SecondConsumptionWindow", [this](QDialog& d) {
    auto& pay = static_cast<SecondConsumptionWindow&>(d);
    pay.form()->结算_金额编辑框->setText(pay.form()->结算应收标签->text());
    answers->expect_message("二次消费成功");
    pay.on_second_pay_collect_clicked();
    return pay.result();
  });
  // The 刷新 counter read before closing shows that the close signals other terminals.
  const QString counter = value("select 刷新 from 刷新 where id=1");
  w->close();
  EXPECT_FALSE(w->isVisible());
  // Paying removes only this bill's pending lines; the other terminal's line stays.
  EXPECT_EQ(value("select count(*) from 二消表 where 自动编号=?", {kSerial}), "0");
  EXPECT_EQ(value("select count(*) from 二消表"), "1");
  EXPECT_NE(value("select 刷新 from 刷新 where id=1"), counter);
}

TEST_F(OrderingTest, CloseBoxCancelsAnUnopenedOrderAfterTheMeal) {
  auto w = window_with_a_party();
  pick(*w, 1, "4");
  // Escape closes the window like the close box, cancelling the unopened order and returning the
  // four beers.
  QTest::keyClick(w.get(), Qt::Key_Escape);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(stock(1), "5");
  EXPECT_EQ(value("select count(*) from 酒水账单"), "0");
}

namespace {

// The order window's lists and labels as they stand, for comparing two windows. Paying first the
// total shown is the bill's figures added, and the stored one what was collected.
QString window_view(TableOrderWindow& w, bool with_total) {
  // The cart is compared over 6 columns and the pending list over 5, then the price, deposit,
  // tableware, base and adult labels.
  Ui::TableOrderWindow* f = w.form();
  QStringList parts;
  for (const auto& [list, columns] : {std::pair{f->临时商品列表框, 6}, std::pair{f->二次消费列表框, 5}}) {
    QStringList rows;
    for (int r = 1; r <= list_row_count(list); ++r) {
      QStringList cells;
      for (int c = 1; c <= columns; ++c) cells << list_cell(list, r, c);
      rows << cells.join(':');
    }
    parts << rows.join(',');
  }
  for (QLabel* label : {f->后结算_人员价格标签, f->后结算_酒水锅底价格标签, f->后结算_押金标签, f->后结算_餐具合计标签,
                        f->锅底费用标签, f->后结算_成人人数标签})
    parts << label->text();
  // The total is optional because paying first the shown and stored totals differ, as the comment
  // above says.
  if (with_total) parts << f->后结算_合计标签->text();
  return parts.join(" | ");
}

}  // namespace

// After each pick and take-back the window shows the lines its write read in its transaction and
// writes only the bill's columns that changed: the bill and the window stay what a window opened
// anew reads, a line another terminal ordered meanwhile included.
TEST_F(OrderingTest, AfterPicksAndTakeBacksTheWindowAndTheBillAreWhatAFreshReadGives) {
  const auto bill_row = [this] {
    // The bill's party, adult, deposit, tableware, drinks, person-price, base and cash columns
    // joined with '/'.
    return value("select concat_ws('/',人次,成人,押金,餐具,酒水,成老童,锅底,现金消费) from 账单 where 流水=?", {kSerial});
  };
  for (const bool paid : {false, true}) {
    SCOPED_TRACE(paid ? "paying first" : "after the meal");
    ASSERT_TRUE(conn->run("delete from 账单"));
    ASSERT_TRUE(conn->run("delete from 酒水账单"));
    ASSERT_TRUE(conn->run("delete from 二消表"));
    // A stock of 50 leaves room for both rounds of picks of beer and of goods 3.
    ASSERT_TRUE(conn->run("update 商品 set 数量=50 where id in (1,3)"));
    settings(paid ? "先结算" : "后结算", "否");
    open_table(paid);
    auto w = open_window();
    pick(*w, 1, "3");
    w->on_order_potbase_double_clicked(1);
    answers->expect_dialog("QuantityPadWindow", pad_typing("1"));
    w->on_order_cart_double_clicked(1);
    // Another terminal orders on the same bill; this window learns of it with its next write.
    auto other = db::Connection::open(database->params());
    ASSERT_TRUE(other);
    // Two of goods 3 at 2.00 on kSerial, following the paying-first flag of the round.
    GoodsPick elsewhere{kSerial, "3", "百分_饮", 2, "2.00", true, paid};
    ASSERT_EQ(order_goods(*other, elsewhere).outcome, db::Outcome::Done);
    // This write also reads the other terminal's line, so the cart shows 百分_饮:2:4.00.
    pick(*w, 1, "2");
    // A third adult is added at the bill's 60: 180.00 for people, 60.00 deposit and 6.00
    // tableware.
    w->form()->成人加按钮->click();
    answers->verify();

    auto fresh = open_window();
    // The fresh window fills its pending list by hand, matching the first window, which has shown
    // it since its first click.
    fresh->fill_second_consumption();  // shown from the first click on
    EXPECT_EQ(window_view(*w, !paid), window_view(*fresh, !paid));
    EXPECT_NE(cart(*w).indexOf("百分_饮:2:4.00"), -1) << cart(*w);
    const QString stored = bill_row();
    if (paid) {
      // Paying first, 现金消费 keeps the 164.00 already paid while the other columns follow the new
      // party and lines.
      EXPECT_EQ(stored, "3/3/60.00/6.00/22.00/180.00/28.00/164.00") << "what was paid stays";
    } else {
      // After the meal 180 + 60 + 6 + 22 (four beers 18.00 plus 4.00) + 28 gives 296.00.
      EXPECT_EQ(stored, "3/3/60.00/6.00/22.00/180.00/28.00/296.00");
      EXPECT_EQ(w->form()->后结算_合计标签->text(), "296.00");
    }
    // Nothing changed, nothing is sent.
    const std::uint64_t sent = conn->statements_sent();
    w->recalc_order();
    // A recalculation with no change sends no statement after the meal, and only the read of the
    // pending lines when paying first.
    EXPECT_EQ(conn->statements_sent() - sent, paid ? 1u : 0u) << "paying first, the pending lines are read";
    EXPECT_EQ(bill_row(), stored);
  }
}

// A free table has no bill until the window opens it: the party's clicks send nothing, and the
// opening writes what they came to.
TEST_F(OrderingTest, PartyClicksOnAFreeTableSendNothing) {
  for (const QString mode : {"后结算", "先结算"}) {
    SCOPED_TRACE(mode.toStdString());
    settings(mode, "否");
    // Each round starts from a free table, since the first round opens a bill on table 7.
    ASSERT_TRUE(conn->run("update 桌台 set 状态='虚席以待',流水='' where 编号=7"));
    auto w = open_window();
    const std::uint64_t sent = conn->statements_sent();
    w->form()->成人加按钮->click();
    w->form()->成人加按钮->click();
    w->form()->儿童加按钮->click();
    w->form()->成人减按钮->click();
    // Two adults added, one child added and one adult removed leave one of each, and none of these
    // clicks reaches the database.
    EXPECT_EQ(conn->statements_sent(), sent);
    // 58 adult + 28 child + 2 × 20 deposit + 2 × 2 tableware = 130.00, at the current period
    // prices.
    EXPECT_EQ(w->form()->后结算_合计标签->text(), "130.00");
    if (mode == "后结算") {
      answers->expect_message("操作成功");
      // After the meal, opening writes the party and the 130.00 the clicks added up to.
      w->form()->后结算_开台按钮->click();
      answers->verify();
      EXPECT_EQ(value("select concat_ws('/',成人,儿童,现金消费) from 账单 where 流水=?", {w->serial()}), "1/1/130.00");
    }
  }
}
