#pragma once
#include <QPushButton>
#include <QTest>

#include <memory>

#include "core/state/card_reader_calls.h"
#include "frontdesk/stores/clear_table.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/second_pay.h"
#include "memory_card_reader.h"
#include "program_fixture.h"
#include "receipt_printer.h"

// The program logged in as admin over a pay-first table "一楼03" (一区) open with its bill
// (238.00, deposit 100.00) and two pending second-consumption lines; another bill's line; a
// member with a card; free tables in two areas; a recording printer, an in-memory card reader and
// a second connection standing for another terminal.
class OpenTableTest : public ProgramTest {
 protected:
  static constexpr const char* kSerial = "20261212183005";
  static constexpr const char* kOpenTime = "2026年12月12日18时30分05秒";

  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    terminal = database->connect();
    db::Connection& c = *terminal;
    ASSERT_TRUE(c.run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',?,?)",
                      {kOpenTime, kSerial}));
    table_id = QString::number(c.insert_id());
    ASSERT_TRUE(c.run("insert into 桌台 (桌号,区位) values ('一楼05','一区'),('一楼04','一区'),('二楼01','二区')"));
    ASSERT_TRUE(c.run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                      "values (?,'一楼03','3','100.00','238.00','admin','0','2026-12-12','1'),"
                      "('20261212170000','一楼01','2','0.00','76.00','admin','0','2026-12-12','1')",
                      {kSerial}));
    ASSERT_TRUE(c.run("insert into 交班 (流水,桌号,消费类型,收入,操作员,交班状态) values "
                      "(?,'一楼03','消费金额','238.00','admin','0'),('20261212170000','一楼01','消费金额','76.00','admin','0')",
                      {kSerial}));
    ASSERT_TRUE(c.run("insert into 二消表 (名称,数量,单价,编号,自动编号,锅底编号) values "
                      "('可乐','2','5.00',1,?,0),('啤酒','1','25.00',2,?,0),('雪碧','1','5.00',3,'20261212170000',0)",
                      {kSerial, kSerial}));
    ASSERT_TRUE(c.run("insert into 会员 (卡号,姓名,消费积分,消费次数) values ('8800123','张三',120,3)"));
    SettingsRecord& s = state().settings_row;
    s.消费模式 = "先结算";
    s.打印 = "否|1|否|1|否|1";
    s.模板 = "$桌号$ $合计$ $押金$";
    s.二消模板 = "$桌号$ $应收金额$ $实收金额$ $找零金额$\r\n$报表$";
    auto recording = std::make_unique<RecordingReceiptPrinter>();
    printer = recording.get();
    front_desk_state().receipt_printer = std::move(recording);
    reader = std::make_shared<MemoryCardReader>();
    set_card_reader(reader);
    state().card_reader_handle = reader->open();
  }
  void TearDown() override {
    set_card_reader({});
    terminal.reset();
    ProgramTest::TearDown();
  }

  QString value(const QString& sql, const db::Values& values = {}) { return first_value(*terminal, sql, values); }
  QString table_of(const QString& name) { return value("select 编号 from 桌台 where 桌号=?", {name}); }
  void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Every row of the tables a money operation writes, to compare before and after.
  QString snapshot() {
    QString all;
    for (const char* sql : {"select group_concat(concat_ws('/',编号,桌号,状态,时间,流水) order by 编号) from 桌台",
                            "select group_concat(concat_ws('/',流水,桌号,现金消费,押金,ifnull(清台备注,'')) order by id) from 账单",
                            "select group_concat(concat_ws('/',流水,桌号,消费类型,ifnull(收入,''),ifnull(支出,'')) order by id) from 交班",
                            "select group_concat(concat_ws('/',名称,自动编号) order by id) from 二消表",
                            "select group_concat(concat_ws('/',消费积分,消费次数)) from 会员", "select 刷新 from 刷新"})
      all += value(sql) + "\n";
    return all;
  }
  // A trigger in this test's own database that makes every insert into 交班 fail.
  void fail_shift_inserts() {
    ASSERT_TRUE(terminal->run("create trigger 交班_失败 before insert on 交班 for each row "
                              "signal sqlstate '45000' set message_text='shift insert refused by test'"));
  }

  // The open table's two pending lines as its order window hands them to the payment window.
  SecondPayOrder pending_order() const {
    SecondPayOrder o;
    o.labels.table_name = "一楼03";
    o.labels.serial = kSerial;
    o.labels.items = {{"可乐", "2", "5.00"}, {"啤酒", "1", "25.00"}};
    o.this_visit = "35";
    o.extra.adult_count = 1;
    o.extra.total_amount = "35.00";
    o.order_prices = {"28", "38", "18"};
    return o;
  }
  // The open table's bill as its order window hands it to the clearing window.
  ClearTableOrder clearing_order() const {
    ClearTableOrder o;
    o.labels.table_name = "一楼03";
    o.labels.serial = kSerial;
    o.labels.deposit = "100.00";
    o.labels.total = "238.00";
    o.labels.items = {{"可乐", "2", "10"}};
    o.table_id = table_id;
    o.order_prices = {"28", "38", "18"};
    return o;
  }

  std::unique_ptr<db::Connection> terminal;
  QString table_id;
  RecordingReceiptPrinter* printer = nullptr;
  std::shared_ptr<MemoryCardReader> reader;
};
