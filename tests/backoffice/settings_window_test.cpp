/*
 * Tests the settings window as a whole: showing and closing it must write the 设置 row back byte for
 * byte. The tests check how each box is validated on close, that a refused box keeps its stored
 * value while the others are saved, and how the window is opened by tag from the main window and
 * the order window. The fixture writes chosen columns into row id 1 and reloads
 * state().settings_row, so each window starts from them. Closing, by reject or close, is the save:
 * it writes the row, raises the refresh marker other terminals read, and reports refused boxes in
 * one message. Later tests drive the accounts, categories and hotpot pages and the main window's
 * response to a save.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <QToolBar>

#include <functional>

#include "backoffice/settings/settings_general_page.h"
#include "backoffice/settings/settings_lookup_pages.h"
#include "backoffice/settings/settings_users_page.h"
#include "backoffice/settings/settings_window.h"
#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/lookup_values.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/refresh_counter.h"
#include "core/state/settings_store.h"
#include "frontdesk/order_window/table_order_window.h"
#include "money.h"
#include "program_fixture.h"
#include "ui_MainWindow.h"
#include "ui_SettingsAccountsPage.h"
#include "ui_SettingsCategoriesPage.h"
#include "ui_SettingsGeneralPage.h"
#include "ui_SettingsHotpotPage.h"
#include "ui_SettingsWindow.h"
#include "ui_TableOrderWindow.h"
#include "widget_helpers.h"

namespace {

// The columns that stored_row compares, read as hex.
const QStringList kSavedColumns = {"设置限时", "帮助提示", "店名",     "其他价格", "押金",     "餐具",
                                   "中午价格", "晚上价格", "循环时间", "中午时间", "晚上时间", "联系电话",
                                   "qq号码",   "托盘提示", "积分",     "邮件",     "模板",     "打印",
                                   "无限库存", "二消模板", "锅底",     "新版提示", "抽奖"};

using Columns = std::vector<std::pair<QString, QString>>;

// The start of the single message that lists the refused boxes, one per line, separated by \r\n.
const QString kRefusedHeader = QStringLiteral("下列设置填写有误，没有保存，仍为原来的值（其余设置已保存）：\r\n");

// A row with every column filled, including quotes, backslashes and \r\n line ends, so any lossy
// round trip shows in the hex.
const Columns kFullRow = {
    {"设置限时", "180"},
    {"帮助提示", "是"},
    {"店名", "O'Brien\\運店"},
    {"其他价格", "10-20-5"},
    {"押金", "20.00"},
    {"餐具", "2"},
    {"中午价格", "25-45-20"},
    {"晚上价格", "30-55.5-25"},
    {"循环时间", "是"},
    {"中午时间", "11-14"},
    {"晚上时间", "17-21"},
    {"联系电话", "0571-'88'"},
    {"qq号码", "12345"},
    {"托盘提示", "否"},
    {"积分", "1"},
    {"邮件", "qq|25|a@qq.com|p'w\\d|boss@qq.com|日报|22:00:00|是|否|是"},
    {"模板", "$店名$\r\n'引号'\r\n反\\斜\r\n運\r\n"},
    {"打印", "是|2|否|1|是|1"},
    {"无限库存", "否"},
    {"二消模板", "A\r\n\r\nB"},
    {"锅底", "10|是"},
    {"新版提示", "否"},
    {"抽奖", "1,2|-1|2,3,4"},
};

class SettingsWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    login_as("admin");
    register_settings_window();
    // The in-memory row is made to match the table before any window reads it.
    reload();
  }
  void TearDown() override {
    register_settings_window_opener(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  db::Connection& c() { return *state().db_connection; }
  void reload() { state().settings_row = *read_settings_row(c()); }
  void write_row(const Columns& columns) {
    for (const auto& [column, value] : columns)
      ASSERT_TRUE(c().run("update 设置 set `" + column + "`=? where id=1", {value})) << c().last_error().toStdString();
    reload();
  }
  // Every written column as hex, so equality is byte for byte.
  QStringList stored_row() {
    QStringList hex;
    for (const QString& column : kSavedColumns)
      hex << column + "=" + first_value(c(), "select hex(`" + column + "`) from 设置 where id=1");
    return hex;
  }
  QString stored(const QString& column) { return first_value(c(), "select `" + column + "` from 设置 where id=1"); }
  // Gives "?" when no marker can be read, which differs from every number.
  QString marker() { return read_refresh_marker(c()).value_or("?"); }
  std::unique_ptr<SettingsWindow> open(const QString& tag = "xtsz") {
    auto w = std::make_unique<SettingsWindow>(tag);
    w->show();
    return w;
  }
  template <typename T>
  static T* find(SettingsWindow& w, const QString& name) {
    return control<T>(&w, name);
  }
};

TEST_F(SettingsWindowTest, ShowingThenSavingKeepsTheRowByteForByte) {
  // The second case has bands off, "-" and "--" as empty hours and prices, and empty mail fields.
  // Each case must save back unchanged.
  const std::vector<std::pair<const char*, Columns>> cases = {
      {"everything filled", kFullRow},
      {"bands off, empty band hours, report off",
       {{"循环时间", "否"}, {"中午时间", "-"}, {"晚上时间", "-"}, {"中午价格", "--"},
        {"邮件", "|||||||否|否|否"}, {"锅底", "0.5|否"}, {"无限库存", "是"}, {"店名", ""}}},
  };
  for (const auto& [what, columns] : cases) {
    SCOPED_TRACE(what);
    // Writing kFullRow first undoes the columns the previous case changed.
    write_row(kFullRow);
    write_row(columns);
    const QStringList before = stored_row();
    auto w = open();
    // reject is a close, and therefore a save.
    w->reject();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(stored_row(), before);
  }
}

TEST_F(SettingsWindowTest, ShortCompositesKeepTheDesignedControlsAndAreWrittenInFull) {
  write_row(kFullRow);
  // Short composites missing their later fields: on close each is written out in full.
  write_row({{"打印", ""}, {"邮件", "qq|25"}, {"抽奖", "1,2"}, {"锅底", "10"}});
  auto w = open();
  EXPECT_FALSE(find<QCheckBox>(*w, "打印_开启选择框")->isChecked());
  EXPECT_EQ(find<QLineEdit>(*w, "邮件_邮箱编辑框")->text(), "");
  // 锅底 without its switch (an older row) reads the switch from the default "10|是".
  EXPECT_EQ(find<QLineEdit>(*w, "设置_锅底编辑框")->text(), "10");
  EXPECT_TRUE(find<QCheckBox>(*w, "设置锅底选择框")->isChecked());
  w->reject();
  EXPECT_EQ(stored("打印"), "否|1|否|1|否|1");
  EXPECT_EQ(stored("邮件"), "|||||||否|否|否");
  EXPECT_EQ(stored("抽奖"), "|-1|");
  EXPECT_EQ(stored("锅底"), "10|是");
  // With a table open such a row saves without a word: its switch is as the order window reads it
  // ("10": on by default; "10|": off).
  ASSERT_TRUE(c().run("insert into 桌台 (桌号,区位,状态) values ('A1','一区','使用中')"));
  // With a table open, the switch cannot change. "10" reads as on and "10|" as off, and whichever
  // it is gets stored beside the new fee.
  for (const auto& [row, saved] : {std::pair{"10", "12|是"}, std::pair{"10|", "12|否"}}) {
    write_row({{"锅底", row}});
    auto again = open();
    find<QLineEdit>(*again, "设置_锅底编辑框")->setText("12");
    again->reject();
    EXPECT_EQ(stored("锅底"), saved) << row;
  }
}

TEST_F(SettingsWindowTest, ShownValuesAndTheBandSwitch) {
  write_row(kFullRow);
  write_row({{"循环时间", "否"}, {"锅底", "12|否"}});
  auto w = open();
  EXPECT_EQ(w->windowTitle(), "系统设置退出本窗口自动保存");
  EXPECT_GE(w->height(), 450);
  EXPECT_EQ(find<QLineEdit>(*w, "设置_店名编辑框")->text(), "O'Brien\\運店");
  // The stored \r\n line ends show as \n in the editor.
  EXPECT_EQ(find<QPlainTextEdit>(*w, "打印_模板编辑框")->toPlainText(), "$店名$\n'引号'\n反\\斜\n運\n");
  // The middle field of 晚上价格 "30-55.5-25" fills the evening adult box.
  EXPECT_EQ(find<QLineEdit>(*w, "设置_夜晚成人编辑框")->text(), "55.5");
  // Bands off disables the band hour boxes, and "12|否" disables the fee box.
  EXPECT_FALSE(find<QLineEdit>(*w, "设置_中午开始编辑框")->isEnabled());
  EXPECT_TRUE(find<QLineEdit>(*w, "设置_正常成人编辑框")->isEnabled());
  EXPECT_FALSE(find<QLineEdit>(*w, "设置_锅底编辑框")->isEnabled());
  find<QCheckBox>(*w, "设置_循环价格选择框")->click();
  EXPECT_TRUE(find<QLineEdit>(*w, "设置_夜晚结束编辑框")->isEnabled());
  find<QCheckBox>(*w, "设置_循环价格选择框")->click();
  EXPECT_FALSE(find<QLineEdit>(*w, "设置_夜晚结束编辑框")->isEnabled());
  find<QLineEdit>(*w, "设置_中午开始编辑框")->setText("9");
  w->reject();
  EXPECT_EQ(stored("中午时间"), "9-14");  // disabled boxes are saved all the same
  EXPECT_EQ(stored("循环时间"), "否");
}

TEST_F(SettingsWindowTest, ARefusedBoxIsNamedAndKeepsItsStoredValue) {
  struct Case {
    const char* control;
    const char* typed;
    const char* message;
  };
  // 51 characters, one more than the 50 allowed.
  const std::string long_hour(51, 'x');
  const Case cases[] = {
      {"设置_限时编辑框", "", "设置限时请填写不小于0的整数（分钟）"},
      {"设置_限时编辑框", "-1", "设置限时请填写不小于0的整数（分钟）"},
      {"设置_限时编辑框", "1.5", "设置限时请填写不小于0的整数（分钟）"},
      {"设置_押金编辑框", "abc", "押金请填写不小于0的金额，最多两位小数"},
      {"设置_餐具编辑框", "-2", "餐具请填写不小于0的金额，最多两位小数"},
      {"设置_锅底编辑框", "1e3", "锅底金额请填写不小于0的金额，最多两位小数"},
      {"设置_积分编辑框", "", "每积分金额请填写不小于0的金额，最多两位小数"},
      {"设置_正常儿童编辑框", "5.555", "正常时段儿童价格请填写不小于0的金额，最多两位小数"},
      {"设置_中午成人编辑框", "", "中午时段成人价格请填写不小于0的金额，最多两位小数"},
      {"设置_夜晚结束编辑框", "24", "夜晚时段结束请填写0到23的整点"},
      {"打印_二消页数编辑框", "100", "二次消费后打印张数请填写0到99的整数"},
      {"打印_页数编辑框", "", "结算后打印张数请填写0到99的整数"},
      {"邮件_端口编辑框", "0", "服务器端口请填写1到65535的整数"},
      {"邮件_时间编辑框", "22:00", "发送时间请写成 时:分:秒，如 22:00:00"},
      {"邮件_标题编辑框", "日|报", "发送标题不能含有“|”"},
      {"希望编辑框", "2|3", "希望出现的大奖不能含有“|”"},
      {"计数编辑框", "abc", "大奖次数请填写整数（不设置可填 -1）"},
      {"设置_店名编辑框", "店😀", "店名含有不能保存的字符：😀"},
      {"设置_中午开始编辑框", long_hour.c_str(), "中午时间的内容太长，最多50个字符"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.control + std::string(" ") + k.typed);
    write_row(kFullRow);
    // With bands off the hour's range is not checked, so this case isolates the length limit.
    if (QString(k.control) == "设置_中午开始编辑框") write_row({{"循环时间", "否"}});
    const QStringList before = stored_row();
    const QString counter = marker();
    auto w = open();
    find<QLineEdit>(*w, k.control)->setText(k.typed);
    answers->expect_message(kRefusedHeader + k.message);
    w->reject();
    answers->verify();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_EQ(stored_row(), before);
    // The marker rose by exactly one, so the other boxes were saved.
    EXPECT_EQ(marker(), QString::number(counter.toInt() + 1)) << "the rest was saved";
    w->reject();  // a second close neither asks nor writes again
    EXPECT_EQ(marker(), QString::number(counter.toInt() + 1));
  }
}

TEST_F(SettingsWindowTest, GoodEditsAreSavedBesideTwoRefusedBoxes) {
  write_row(kFullRow);
  auto w = open();
  find<QLineEdit>(*w, "设置_店名编辑框")->setText("新店名");
  find<QLineEdit>(*w, "设置_押金编辑框")->setText("20x");
  find<QLineEdit>(*w, "打印_二消页数编辑框")->setText("abc");
  // Two refused boxes are listed in one message, one line each.
  answers->expect_message(kRefusedHeader + "押金请填写不小于0的金额，最多两位小数\r\n"
                                           "二次消费后打印张数请填写0到99的整数");
  w->reject();
  answers->verify();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(stored("店名"), "新店名");
  // The refused 20x leaves 20.00, and the refused copy count leaves 打印 exactly as stored.
  EXPECT_EQ(stored("押金"), "20.00");
  EXPECT_EQ(stored("打印"), "是|2|否|1|是|1");
  EXPECT_EQ(state().settings_row.店名, "新店名");
  EXPECT_EQ(state().settings_row.押金, "20.00");
}

TEST_F(SettingsWindowTest, AFieldOfACompositeKeepsItsStoredTextBesideItsEditedNeighbours) {
  write_row(kFullRow);
  auto w = open();
  find<QLineEdit>(*w, "设置_中午成人编辑框")->setText("50");
  find<QLineEdit>(*w, "设置_中午儿童编辑框")->setText("-1");
  find<QLineEdit>(*w, "计数编辑框")->setText("三");
  find<QLineEdit>(*w, "希望编辑框")->setText("5");
  answers->expect_message(kRefusedHeader + "中午时段儿童价格请填写不小于0的金额，最多两位小数\r\n"
                                           "大奖次数请填写整数（不设置可填 -1）");
  w->reject();
  answers->verify();
  // The accepted adult price 50 replaces 45, while the refused child price keeps 20. Likewise "三"
  // is refused and keeps -1, while hope 5 is saved.
  EXPECT_EQ(stored("中午价格"), "25-50-20");
  EXPECT_EQ(stored("抽奖"), "1,2|-1|5");
}

TEST_F(SettingsWindowTest, BandHoursAreCheckedOnlyWhileBandsAreOn) {
  write_row(kFullRow);
  write_row({{"循环时间", "否"}});
  auto w = open();
  find<QLineEdit>(*w, "设置_中午开始编辑框")->setText("25");
  find<QLineEdit>(*w, "邮件_端口编辑框")->setText("x");
  find<QCheckBox>(*w, "邮件_开启选择框")->setChecked(false);
  w->reject();
  // With bands off the hour 25 is saved unchecked, and with mail off the port "x" is saved
  // unchecked.
  EXPECT_EQ(stored("中午时间"), "25-14");
  EXPECT_EQ(stored("邮件").section('|', 1, 1), "x");
}

TEST_F(SettingsWindowTest, ClosingUnchangedWritesOnceAndTheOtherTerminalFollows) {
  // A second connection plays another terminal that reads the marker and the row.
  auto other = database->connect();
  const QString seen_by_other = read_refresh_marker(*other).value_or("?");
  auto w = open();
  find<QLineEdit>(*w, "设置_限时编辑框")->setText("95");
  w->close();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(read_refresh_marker(*other).value_or("?"), QString::number(seen_by_other.toInt() + 1));
  EXPECT_EQ(read_settings_row(*other)->设置限时, 95);
  EXPECT_EQ(state().settings_row.设置限时, 95);
  w->close();  // a second close of the hidden window writes nothing more
  EXPECT_EQ(read_refresh_marker(*other).value_or("?"), QString::number(seen_by_other.toInt() + 1));
}

TEST_F(SettingsWindowTest, AMissingRowIsAFailureAndTheWindowStillCloses) {
  const SettingsRecord before = state().settings_row;
  const QString counter = marker();
  auto w = open();
  ASSERT_TRUE(c().run("delete from 设置"));
  find<QLineEdit>(*w, "设置_店名编辑框")->setText("新店");
  // The row is deleted while the window is open, so the save fails. The in-memory row keeps its
  // old 店名 and the marker does not move.
  answers->expect_message("修改失败\n设置表中没有系统设置的数据行");
  w->reject();
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(state().settings_row.店名, before.店名);
  EXPECT_EQ(marker(), counter);
}

TEST_F(SettingsWindowTest, TheBasePerTableSwitchIsRefusedWhileATableIsOpen) {
  write_row({{"锅底", "10|否"}});
  ASSERT_TRUE(c().run("insert into 桌台 (桌号,区位,状态) values ('A1','一区','超时了')"));
  auto w = open();
  QCheckBox* box = find<QCheckBox>(*w, "设置锅底选择框");
  QLineEdit* fee = find<QLineEdit>(*w, "设置_锅底编辑框");
  fee->setEnabled(true);  // the refusal leaves the fee box as it is
  answers->expect_message("当前有开台状态，不可切换状态！");
  // A table in 超时了 counts as open, so the switch refuses to change.
  box->click();
  answers->verify();
  EXPECT_FALSE(box->isChecked());
  EXPECT_TRUE(fee->isEnabled());
  ASSERT_TRUE(c().run("update 桌台 set 状态='虚席以待'"));
  box->click();
  // With no table open the switch changes, and the fee box follows it: checked leaves it enabled,
  // unchecked disables it.
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(fee->isEnabled());
  box->click();
  EXPECT_FALSE(fee->isEnabled());
  box->click();
  // Another terminal opens a table before the window closes: the switch is kept, the fee saved.
  auto other = database->connect();
  // Another terminal opens a table before the close. The switch's change is refused again and it
  // stays 否, while the fee 15 is saved.
  ASSERT_TRUE(other->run("update 桌台 set 状态='使用中'"));
  fee->setText("15");
  answers->expect_message("当前有开台状态，不可切换状态！");
  w->reject();
  EXPECT_EQ(stored("锅底"), "15|否");
}

TEST_F(SettingsWindowTest, OpenersChooseThePageByTagAndNeedTheSettingsFlag) {
  // Unknown, empty and differently cased tags all show page 1. "fl" shows page 5 with class 商品单位.
  const std::pair<const char*, int> cases[] = {{"fl", 5}, {"gd", 6}, {"jfdh", 7}, {"xtsz", 1}, {"", 1}, {"FL", 1}};
  for (const auto& [tag, page] : cases) {
    SCOPED_TRACE(tag);
    int shown = 0;
    QString class_shown;
    answers->expect_dialog("SettingsWindow", [&](QDialog& d) {
      auto& w = static_cast<SettingsWindow&>(d);
      shown = w.shown_page();
      class_shown = w.categories_page()->form()->大类_编辑框->text();
      d.close();
      return d.result();
    });
    open_settings_window(tag);
    answers->verify();
    EXPECT_EQ(shown, page);
    if (page == 5) {
      EXPECT_EQ(class_shown, "商品单位");
    }
  }
  // A permission list whose seventh flag is 0, or one with only six flags, is refused.
  for (const char* flags : {"1|1|1|1|1|1|0|1|1|", "1|1|1|1|1|1|"}) {
    state().user_permissions = QString(flags).split('|');
    answers->expect_message("对不起您没有权限设置此项！");
    open_settings_window("fl");
    answers->verify();
  }
}

TEST_F(SettingsWindowTest, TheFrameButtonAndTheOrderWindowsBaseButtonOpenTheWindow) {
  auto page_of_the_window_opened = [&](const std::function<void()>& click) {
    int shown = 0;
    answers->expect_dialog("SettingsWindow", [&](QDialog& d) {
      shown = static_cast<SettingsWindow&>(d).shown_page();
      d.close();
      return d.result();
    });
    click();
    answers->verify();
    return shown;
  };
  auto* main = new MainWindow;
  main->show();
  // The main window's settings button opens page 1, and the order window's 分类添加 opens page 6.
  EXPECT_EQ(page_of_the_window_opened([&] { main->form()->设置按钮->click(); }), 1);

  ASSERT_TRUE(c().run("insert into 桌台 (编号,桌号,区位) values (7,'A7','一区')"));
  ASSERT_TRUE(select_floor_table("7"));
  {
    TableOrderWindow order(main);
    EXPECT_EQ(page_of_the_window_opened([&] { order.form()->商品_分类添加->click(); }), 6);
    state().user_permissions = QString("1|1|1|1|1|1|0|1|1|").split('|');
    answers->expect_message("对不起您没有权限设置此项！");
    order.form()->商品_分类添加->click();
    answers->verify();
  }
  main->close();
  clear_main_window_registrations();
  QCoreApplication::processEvents();
}

TEST_F(SettingsWindowTest, NavigationAndScrolling) {
  auto w = open();
  // Every tab widget in the window is hidden.
  for (const QTabWidget* tabs : w->findChildren<QTabWidget*>()) EXPECT_TRUE(tabs->isHidden());
  QToolBar* nav = w->form()->导航_工具条;
  ASSERT_EQ(toolbar_button_count(nav), 9);
  EXPECT_EQ(toolbar_button(nav, 4)->text(), "打印模板");
  toolbar_button(nav, 6)->trigger();
  EXPECT_EQ(w->shown_page(), 6);
  // Showing page 6 moves the scroll bar to 50. 35 keeps page 6 shown, and 80 shows page 9.
  EXPECT_EQ(w->form()->滚动条EX1->value(), 50);
  EXPECT_FALSE(w->page(6)->isHidden());
  EXPECT_TRUE(w->page(1)->isHidden());
  w->form()->滚动条EX1->setValue(35);
  EXPECT_EQ(w->shown_page(), 6);
  w->form()->滚动条EX1->setValue(80);
  EXPECT_EQ(w->shown_page(), 9);
  EXPECT_FALSE(w->page(9)->isHidden());
  // Page 7 shown again lists an account another terminal added meanwhile.
  toolbar_button(nav, 7)->trigger();
  // Showing page 7 again reloads the list, so the account added by the other terminal appears.
  EXPECT_EQ(list_row_count(w->accounts_page()->form()->设置_权限超级列表), 1);
  auto other = database->connect();
  ASSERT_TRUE(other->run("insert into 登录 (姓名,密码,权限,类型,座限) values ('zhang','1','0|','操作员','二区')"));
  toolbar_button(nav, 7)->trigger();
  EXPECT_EQ(list_row_count(w->accounts_page()->form()->设置_权限超级列表), 2);
  EXPECT_EQ(w->accounts_page()->form()->设置_权限列表框->count(), 9);
  w->reject();
}

TEST_F(SettingsWindowTest, AccountsOnPageSeven) {
  ASSERT_TRUE(c().run("insert into 登录 (姓名,密码,权限,类型,座限) values ('cashier','9','1|0|0|0|0|0|1|0|0|','操作员','VIP区'),"
                      "('old','1','1|1|','超级管理员','二区')"));
  auto w = open("jfdh");
  Ui::SettingsAccountsPage* ui = w->accounts_page()->form();
  QTableView* list = ui->设置_权限超级列表;
  auto checked = [&] {
    QString marks;
    for (int n = 0; n < 9; ++n) marks += ui->设置_权限列表框->item(n)->checkState() == Qt::Checked ? "1" : "0";
    return marks;
  };
  auto select_row = [&](int row) {
    // Takes a 1-based row number, selects column 1 of that row, then calls the selection handler
    // directly.
    list->setCurrentIndex(list->model()->index(row - 1, 1));
    w->accounts_page()->on_settings_user_selected();
  };
  // The password column is hidden by a width of 0.
  EXPECT_EQ(list_column_width(list, 3), 0);  // the password column is hidden
  answers->expect_message("请选择要修改的会员，稍后再试！");
  toolbar_button(ui->设置_权限工具条, 2)->trigger();
  select_row(2);
  EXPECT_EQ(ui->设置_用户名编辑框->text(), "cashier");
  EXPECT_EQ(ui->设置_密码编辑框->text(), "9");
  EXPECT_EQ(ui->设置_区组合框->currentText(), "VIP区");
  EXPECT_EQ(ui->设置_类型组合框->currentText(), "操作员");
  EXPECT_EQ(checked(), "100000100");
  select_row(3);
  EXPECT_EQ(checked(), "110000000");
  EXPECT_EQ(ui->设置_类型组合框->currentText(), "超级管理员");
  EXPECT_EQ(ui->设置_区组合框->currentText(), "二区");
  // VIP区 is not among the offered areas, yet it is shown as the current text and kept by modify.
  EXPECT_EQ(ui->设置_区组合框->findText("VIP区"), -1);
  // Modify keeps an area that is not among the floor areas.
  select_row(2);
  // Emitting itemClicked toggles the second flag through the page's handler.
  ui->设置_权限列表框->itemClicked(ui->设置_权限列表框->item(1));
  EXPECT_EQ(checked(), "110000100");
  answers->expect_message("修改成功！");
  toolbar_button(ui->设置_权限工具条, 2)->trigger();
  EXPECT_EQ(first_value(c(), "select concat(座限,'/',权限) from 登录 where 姓名='cashier'"), "VIP区/1|1|0|0|0|0|1|0|0|");
  // Add: an empty name, a taken one, then a new operator.
  ui->设置_用户名编辑框->setText("");
  answers->expect_message("请输帐号");
  toolbar_button(ui->设置_权限工具条, 1)->trigger();
  // "Cashier" clashes with cashier regardless of letter case.
  ui->设置_用户名编辑框->setText("Cashier");
  answers->expect_message("该用户已存在，请重新输入！");
  toolbar_button(ui->设置_权限工具条, 1)->trigger();
  ui->设置_用户名编辑框->setText("O'Brien");
  ui->设置_区组合框->setCurrentText("三区");
  answers->expect_message("添加成功！");
  toolbar_button(ui->设置_权限工具条, 1)->trigger();
  EXPECT_EQ(list_row_count(list), 4);
  EXPECT_EQ(first_value(c(), "select concat(座限,'/',类型,'/',权限) from 登录 where 姓名='O''Brien'"),
            "三区/操作员/1|1|0|0|0|0|1|0|0|");
  // Delete: no row, then the account selected.
  answers->expect_message("请选择要删除的会员，稍后再试！");
  toolbar_button(ui->设置_权限工具条, 3)->trigger();
  select_row(3);
  answers->expect_message("删除完成！");
  toolbar_button(ui->设置_权限工具条, 3)->trigger();
  EXPECT_EQ(first_value(c(), "select count(*) from 登录 where 姓名='old'"), "0");
  answers->verify();
  w->reject();
}

TEST_F(SettingsWindowTest, CategoriesAndBasesOnPagesFiveAndSix) {
  auto w = open("fl");
  Ui::SettingsCategoriesPage* ui = w->categories_page()->form();
  Ui::SettingsHotpotPage* pot = w->hotpot_page()->form();
  // toolbar_button counts from 1, so 3 is the last of the three buttons.
  ASSERT_EQ(toolbar_button_count(ui->分类工具条), 3);
  EXPECT_EQ(toolbar_button(ui->分类工具条, 3)->text(), "会员类型");
  EXPECT_FALSE(ui->大类_编辑框->isEnabled());
  toolbar_button(ui->分类工具条, 3)->trigger();
  EXPECT_EQ(ui->大类_编辑框->text(), "会员类型");
  // The member-type class lists five values.
  EXPECT_EQ(list_row_count(ui->设置_分类列表框), 5);
  toolbar_button(ui->分类工具条, 2)->trigger();
  ui->大类_名称编辑框->setText("普通会员");
  answers->expect_message("该类型名称已经存在");
  toolbar_button(ui->分类_工具条, 1)->trigger();
  ui->大类_名称编辑框->setText("a_c");
  answers->expect_message("添加成功");
  toolbar_button(ui->分类_工具条, 1)->trigger();
  EXPECT_EQ(list_row_count(ui->设置_分类列表框), 1);
  EXPECT_EQ(ui->大类_名称编辑框->text(), "");
  answers->expect_message("请选择要修改的分类");
  toolbar_button(ui->分类_工具条, 2)->trigger();
  ui->设置_分类列表框->setCurrentIndex(ui->设置_分类列表框->model()->index(0, 1));
  w->categories_page()->on_settings_category_selected();
  EXPECT_EQ(ui->大类_名称编辑框->text(), "a_c");
  answers->expect_message("删除数据成功");
  toolbar_button(ui->分类_工具条, 3)->trigger();
  EXPECT_EQ(list_row_count(ui->设置_分类列表框), 0);
  // Page 6: the bases, listed by their field names, and a price that must be an amount.
  toolbar_button(w->form()->导航_工具条, 6)->trigger();
  // The base list takes its columns from the table's field names and shows its own headers for
  // them.
  EXPECT_EQ(state().hotpot_field_names, QStringList({"id", "锅底", "价格"}));
  EXPECT_EQ(list_model(pot->锅底_列表框)->headers(), QStringList({"id", "锅底名称", "锅底价格"}));
  pot->锅底_名称编辑框->setText("清汤");
  // Text, a negative number and three decimals are each refused with amount_refusal.
  for (const char* price : {"abc", "-1", "1.234"}) {
    pot->锅底_价格编辑框->setText(price);
    answers->expect_message(amount_refusal("锅底价格"));
    toolbar_button(pot->锅底_工具条, 1)->trigger();
  }
  pot->锅底_价格编辑框->clear();
  answers->expect_message("请填写价格");
  toolbar_button(pot->锅底_工具条, 1)->trigger();
  pot->锅底_价格编辑框->setText("12.5");
  answers->expect_message("添加成功");
  toolbar_button(pot->锅底_工具条, 1)->trigger();
  ASSERT_EQ(list_row_count(pot->锅底_列表框), 1);
  EXPECT_EQ(list_cell(pot->锅底_列表框, 1, 3), "12.5");
  pot->锅底_列表框->setCurrentIndex(pot->锅底_列表框->model()->index(0, 1));
  w->hotpot_page()->on_settings_potbase_selected();
  EXPECT_EQ(pot->锅底_名称编辑框->text(), "清汤");
  pot->锅底_价格编辑框->setText("abc");
  answers->expect_message(amount_refusal("锅底价格"));
  toolbar_button(pot->锅底_工具条, 2)->trigger();
  pot->锅底_价格编辑框->clear();
  answers->expect_message("请填写价格");
  toolbar_button(pot->锅底_工具条, 2)->trigger();
  // After both refused modifications, the price is still 12.5.
  EXPECT_EQ(list_cell(pot->锅底_列表框, 1, 3), "12.5");
  answers->verify();
  w->reject();
}

TEST_F(SettingsWindowTest, TheMainWindowFollowsASaveAndACategoryChange) {
  clear_main_window_registrations();
  int floor_redraws = 0, goods_list_loads = 0;
  // The hooks count floor redraws and goods-list loads instead of doing them.
  main_window_hooks().refill_floor = [&](MainWindow&) { ++floor_redraws; };
  main_window_hooks().load_goods_lists = [&](MainWindow&) { ++goods_list_loads; };
  ASSERT_TRUE(c().run("update 设置 set 循环时间='否', 其他价格='28-48-18' where id=1"));
  auto* main = new MainWindow;
  main->show();
  // Bands off shows the 其他价格 row, each amount with two decimals.
  EXPECT_EQ(main->form()->循环价格标签->text(), "当前时段价格：老人价格；28.00元  成人价格；48.00元  儿童价格；18.00元");
  const int redraws_before = floor_redraws, loads_before = goods_list_loads;
  answers->expect_dialog("SettingsWindow", [&](QDialog& d) {
    auto& w = static_cast<SettingsWindow&>(d);
    w.general_page()->form()->设置_店名编辑框->setText("新店名");
    w.general_page()->form()->设置_正常成人编辑框->setText("52.5");
    d.close();
    return d.result();
  });
  open_settings_window("xtsz", main);
  answers->verify();
  EXPECT_EQ(main->form()->循环价格标签->text(), "当前时段价格：老人价格；28.00元  成人价格；52.50元  儿童价格；18.00元");
  EXPECT_EQ(state().settings_row.店名, "新店名");
  EXPECT_EQ(state().period_prices.adult, "52.5");
  // A save redraws the floor once and does not reload the goods lists.
  EXPECT_EQ(floor_redraws, redraws_before + 1);
  EXPECT_EQ(goods_list_loads, loads_before);
  answers->expect_dialog("SettingsWindow", [&](QDialog& d) {
    auto& w = static_cast<SettingsWindow&>(d);
    w.categories_page()->form()->大类_名称编辑框->setText("打");
    answers->expect_message("添加成功");
    toolbar_button(w.categories_page()->form()->分类_工具条, 1)->trigger();
    d.close();
    return d.result();
  });
  open_settings_window("fl", main);
  answers->verify();
  // Adding a category reloads the goods lists once.
  EXPECT_EQ(goods_list_loads, loads_before + 1);
  main->close();
  clear_main_window_registrations();
  QCoreApplication::processEvents();
}

}  // namespace

TEST_F(SettingsWindowTest, ATallPageScrollsInsteadOfSqueezingItsBoxes) {
  auto w = open();
  QApplication::processEvents();
  for (QLineEdit* box : w->page(1)->findChildren<QLineEdit*>())
    EXPECT_GE(box->height(), 22) << box->objectName().toStdString() << " is squeezed";
  EXPECT_GE(w->height(), 450) << "never lower than its first height";
  EXPECT_LE(w->height(), 680) << "inside a 1024x768 screen";
}
