// Every window of the program opened as the shop sees it, with the values a shop really shows (a
// 14-digit serial, an 11-digit phone, a long Chinese name), for the checks that walk them all.
#pragma once
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/program_hooks.h"
#include "backoffice/ledger/bill_detail_window.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/members/card_replace_window.h"
#include "backoffice/members/points_exchange_window.h"
#include "core/kit/modal.h"
#include "core/shell/login_window.h"
#include "core/shell/main_pages.h"
#include "core/shell/message_window.h"
#include "frontdesk/floor/change_table_window.h"
#include "frontdesk/open_table_fixture.h"
#include "frontdesk/order_window/quantity_pad_window.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"

// Long enough to strain labels and columns; it names the goods item, the checkout table, a journal
// summary and an exchange record.
inline const QString kLongName = QStringLiteral("招牌秘制麻辣牛油锅底特大份");
inline const QString kPhone = QStringLiteral("13812345678");
inline const QString kCard = QStringLiteral("8800123456");

// One window: its name and how it is opened (shown, owned by the caller).
struct WindowCase {
  // Matched by the checks against their per-window tables, such as the windows whose Enter has a
  // job.
  QString name;
  // Each call builds a new window, already shown, so a check can start again from a fresh one.
  std::function<std::unique_ptr<QWidget>()> open;
};

class EveryWindowTest : public OpenTableTest {
 protected:
  void SetUp() override {
    OpenTableTest::SetUp();
    db::Connection& c = *terminal;
    // No where clause: every member row gets the same card, phone and details.
    ASSERT_TRUE(c.run("update 会员 set 卡号=?,手机=?,姓名='欧阳震华',生日='1990-01-01',身份证号='110101199001011234',"
                      "注册时间='2026年12月12日18时30分05秒'",
                      {kCard, kPhone}));
    // Phone numbers take the same form as a member's, and the long name is bound as a parameter
    // rather than written into the SQL.
    ASSERT_TRUE(c.run("insert into 商品 (名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态) values "
                      "(?,'128.00',999,'ZPMZMLNYGDTDF','份','王老板',?,'锅底类','10','100','0'),"
                      "('可乐','5.00',20,'KL','瓶','王老板',?,'饮料','10','0','0')",
                      {kLongName, kPhone, kPhone}));
    // Categories matching the goods' types and unit, so lists that offer these values include
    // them.
    ASSERT_TRUE(c.run("insert into 分类 (名称,类型) values ('锅底类','商品类型'),('饮料','商品类型'),('瓶','商品单位')"));
    ASSERT_TRUE(c.run("insert into 日记账 (摘要,收入,支出,操作员,时间,详细时间) values "
                      "(?,'1280.00','0.00','admin','2026-12-12',?)",
                      {kLongName + "采购退款", kOpenTime}));
    // Shift and bill times are set to the table's open time so time-filtered views find these
    // rows.
    ASSERT_TRUE(c.run("update 交班 set 详细时间=?, 时间='2026-12-12'", {kOpenTime}));
    ASSERT_TRUE(c.run("update 账单 set 详细时间=?", {kOpenTime}));
    ASSERT_TRUE(c.run("insert into 兑换记录 (卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,详细时间) values "
                      "(?,'欧阳震华','1200','300',?,'1','2026年12月12日18时30分05秒')",
                      {kCard, kLongName}));
    // Tied to kSerial, the open table's serial, so the second-consumption data belongs to that
    // table.
    ASSERT_TRUE(c.run("insert into 二消表 (名称,数量,单价,编号,自动编号,锅底编号) values (?,'12','128.00',4,?,0)",
                      {kLongName, kSerial}));
    // Every modal dialog is rejected at once so no window blocks the walk; a derived fixture may
    // replace this after calling SetUp.
    set_modal_hook([](QDialog& dialog) {
      dialog.done(QDialog::Rejected);
      return int(QDialog::Rejected);
    });
    // Registered after the data is in place; TearDown clears the main window registrations before
    // the base fixture ends.
    register_program_hooks();
  }
  void TearDown() override {
    clear_main_window_registrations();
    OpenTableTest::TearDown();
  }

  template <typename W>
  static std::unique_ptr<QWidget> shown(std::unique_ptr<W> w) {
    // A window that deleted itself on close would be freed a second time by the unique_ptr that
    // owns it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    return std::unique_ptr<QWidget>(std::move(w));
  }

  // Every window but the main window and the settings window, which hold pages.
  std::vector<WindowCase> every_window() {
    // Built once and captured by value, so every opening of the checkout window starts from the
    // same bill.
    CheckoutBill bill;
    bill.labels.table_name = kLongName;
    bill.labels.serial = kSerial;
    bill.labels.total = "12345.00";
    bill.labels.deposit = "100.00";
    bill.labels.items = {{kLongName, "12", "1536.00"}, {"可乐", "2", "10.00"}};
    // A different table from the panel's 一楼03 the other windows use.
    bill.table_id = table_of("一楼05");
    bill.person_count = "3";
    bill.period_prices = {"28", "38", "18"};
    TablePanel panel{table_id, "一楼03", kSerial, kOpenTime, "使用中", "238.00"};
    SelectedMember member{1, kCard, "欧阳震华", "1200", "300", "12"};
    return {
        {"CheckoutWindow", [bill] { return shown(std::make_unique<CheckoutWindow>(bill)); }},
        {"SecondConsumptionWindow", [this] {
           SecondPayOrder o = pending_order();
           o.labels.items.push_back({kLongName, "12", "1536.00"});
           return shown(std::make_unique<SecondConsumptionWindow>(o));
         }},
        {"ClearTableWindow", [this] { return shown(std::make_unique<ClearTableWindow>(clearing_order())); }},
        {"ChangeTableWindow", [panel] { return shown(std::make_unique<ChangeTableWindow>(panel)); }},
        {"TableOrderWindow pay first", [this] {
           // state() outlives each window, so both order-window cases set the mode and prices
           // themselves instead of inheriting the previous case's.
           state().settings_row.消费模式 = "先结算";
           state().period_prices = {"48", "58", "28"};
           // EXPECT rather than ASSERT, because an ASSERT cannot be used in a lambda that returns
           // a value.
           EXPECT_TRUE(select_floor_table(table_id));
           return shown(std::make_unique<TableOrderWindow>());
         }},
        {"TableOrderWindow pay later", [this] {
           state().settings_row.消费模式 = "后结算";
           state().period_prices = {"48", "58", "28"};
           EXPECT_TRUE(select_floor_table(table_id));
           return shown(std::make_unique<TableOrderWindow>());
         }},
        {"QuantityPadWindow", [] { return shown(std::make_unique<QuantityPadWindow>()); }},
        {"JournalEntryWindow", [] { return shown(std::make_unique<JournalEntryWindow>([] {})); }},
        {"CardReplaceWindow", [] { return shown(std::make_unique<CardReplaceWindow>(1, kCard)); }},
        {"PointsExchangeWindow", [member] { return shown(std::make_unique<PointsExchangeWindow>(member)); }},
        {"BillDetailWindow", [this] {
           // The first bill row's id, the same key the bill-detail test builds.
           return shown(std::make_unique<BillDetailWindow>(BillKey{kSerial, "一楼03", value("select id from 账单 limit 1")}));
         }},
        {"LoginWindow", [] { return shown(std::make_unique<LoginWindow>()); }},
        {"MessageWindow", [] {
           auto w = std::make_unique<MessageWindow>();
           // Filled with real text, since the derived fixture reads this label when it records a
           // message.
           if (auto* label = w->findChild<QLabel*>("标签EX1")) label->setText("打印失败：没有找到默认打印机！");
           return shown(std::move(w));
         }},
    };
  }
};
