/*
 * Runs the program's print paths against a private CUPS server with two raw queues, whose devices
 * are local listeners, and checks the PDF pages that reach each queue. The fixture makes the
 * system printer the front desk's receipt printer with 前台 as default, and sets a deferred-payment
 * mode with a two-line receipt template. Tests cover checkout, choosing the default on the
 * settings page, the bill reprint with the prize ticket, and stopped or silent queues, where the
 * payment must still be committed.
 */
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <memory>

#include "backoffice/ledger/bill_detail_window.h"
#include "busy_notice_watch.h"
#include "backoffice/settings/settings_print_page.h"
#include "backoffice/settings/settings_window.h"
#include "backoffice/stores/printer_choice.h"
#include "core/kit/printing_notice.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_window.h"
#include "core/state/card_reader_calls.h"
#include "core/state/settings_store.h"
#include "frontdesk/front_desk_hooks.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "memory_card_reader.h"
#include "private_cups.h"
#include "program_fixture.h"
#include "receipt_printer.h"
#include "ui_BillDetailWindow.h"
#include "ui_CheckoutWindow.h"
#include "ui_LotteryPage.h"
#include "ui_MainWindow.h"
#include "ui_SettingsPrintPage.h"

namespace {

// The serial shared by the table row and the bill row that check_out inserts.
const QString kSerial = "20261212183005";

// The program printing through a CUPS server of the test's own, to raw queues whose devices are
// receipt printers played by listeners on 127.0.0.1. The bytes that arrive are the PDF the queue
// passed on; its text is read back.
class CupsPrintingTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    cups = std::make_unique<PrivateCups>();
    // Without a private CUPS server the test is skipped, not failed; every queue below needs it.
    if (!cups->ok()) GTEST_SKIP() << "no private CUPS server: " << cups->reason().toStdString();
    ASSERT_TRUE(cups->add_raw_queue("前台", front.port())) << cups->error_log().toStdString();
    ASSERT_TRUE(cups->add_raw_queue("kitchen", kitchen.port()));
    login_as("admin");
    auto system = std::make_unique<QtReceiptPrinter>();
    printer = system.get();
    front_desk_state().receipt_printer = std::move(system);
    // The default is set through the printer itself, so CUPS reports 前台 as default before any
    // window reads it.
    ASSERT_TRUE(printer->set_default_printer("前台"));
    // Settings start from the stored row, or from defaults when none is read, so only the fields
    // set below differ.
    state().settings_row = read_settings_row(c()).value_or(SettingsRecord());
    SettingsRecord& s = state().settings_row;
    s.消费模式 = "后结算";
    s.打印 = "是|2|否|1|否|1";
    // The $…$ fields are filled at checkout; the CR LF splits the receipt into the two lines the
    // pages are searched for.
    s.模板 = "$桌号$ 应收$应收金额$\r\n实收$实收金额$ 找零$找零金额$";
    reader = std::make_shared<MemoryCardReader>();
    set_card_reader(reader);
    state().card_reader_handle = reader->open();
  }
  void TearDown() override {
    // The printing notice and the lottery printer source are global, so they are cleared here; the
    // CUPS server is stopped only after the program fixture is torn down.
    set_printing_notice({});
    set_lottery_printer_source({});
    ProgramTest::TearDown();
    cups.reset();
  }

  db::Connection& c() { return *state().db_connection; }
  QString value(const QString& sql) { return first_value(c(), sql); }

  // A table with its open bill of 238.00 (deposit 100.00), paid with 138 in the checkout window.
  void check_out(const QStringList& messages) {
    // The table is put in use with the bill's serial, so the checkout window finds an occupied
    // table with a bill of 238.00 and a deposit of 100.00.
    ASSERT_TRUE(c().run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',"
                        "'2026年12月12日18时30分05秒',?)",
                        {kSerial}));
    ASSERT_TRUE(c().run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                        "values (?,'一楼03','3','100.00','238.00','admin','0','2026-12-12','0')",
                        {kSerial}));
    CheckoutBill b;
    b.labels.table_name = "一楼03";
    b.labels.serial = kSerial;
    b.labels.total = "238.00";
    b.labels.deposit = "100.00";
    b.table_id = value("select 编号 from 桌台");
    b.person_count = "3";
    b.period_prices = {"28", "38", "18"};
    CheckoutWindow w(b);
    w.show();
    // With the 100.00 deposit already counted, 238.00 - 100.00 leaves exactly 138.00 owed, so the
    // expected change is 0.
    w.form()->结算_金额编辑框->setText("138");
    // The message boxes the click must raise are queued first and checked once the click returns.
    for (const QString& m : messages) answers->expect_message(m);
    QTest::mouseClick(w.form()->收银按钮, Qt::LeftButton);
    answers->verify();
    EXPECT_TRUE(w.collected());
  }

  std::unique_ptr<PrivateCups> cups;
  ReceiptListener front, kitchen;
  QtReceiptPrinter* printer = nullptr;
  std::shared_ptr<MemoryCardReader> reader;
};

TEST_F(CupsPrintingTest, ACheckoutPrintsItsCopiesOnTheReceiptPrinter) {
  check_out({"操作成功!实收:138  应收:138.00  找零:0"});
  // The front listener must get one job. Its pages show 应收138.00, the amount still owed after the
  // deposit.
  const QList<QByteArray> jobs = front.wait_for(1);
  ASSERT_EQ(jobs.size(), 1) << cups->error_log().toStdString();
  EXPECT_TRUE(jobs[0].startsWith("%PDF"));
  const QStringList pages = pdf_pages(jobs[0]);
  ASSERT_EQ(pages.size(), 2) << "two copies, one page each";
  for (const QString& page : pages) {
    EXPECT_TRUE(page.contains("一楼03 应收138.00")) << page;
    EXPECT_TRUE(page.contains("实收138 找零0")) << page;
  }
  // The kitchen queue is not the default, so nothing may reach it within 300 ms.
  EXPECT_TRUE(kitchen.wait_for(1, 300).isEmpty());
  // 结算 is 1 once the bill is paid.
  EXPECT_EQ(value("select 结算 from 账单"), "1");
}

TEST_F(CupsPrintingTest, TheSettingsPageListsTheQueuesAndAClickMakesOneTheDefault) {
  SettingsWindow w("xtsz");
  w.show();
  // Page 3 is the print page, whose list shows the CUPS queues.
  w.show_settings_page(3);
  QListWidget* list = w.print_page()->form()->打印_设置列表框;
  QStringList captions;
  for (int i = 0; i < list->count(); ++i) captions << list->item(i)->text();
  // Sorted, so the order in which the queues are listed does not matter.
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"kitchen", "前台"}));
  EXPECT_EQ(list->currentItem()->text(), "前台");
  EXPECT_EQ(cups->reported_default(), "前台");

  answers->expect_message(kSetDefaultPrinterDone);
  QListWidgetItem* kitchen_item = list->findItems("kitchen", Qt::MatchExactly).value(0);
  ASSERT_NE(kitchen_item, nullptr);
  // Clicking the item's centre on the viewport, as a cashier would, makes it the default; the done
  // message is expected first.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(kitchen_item).center());
  answers->verify();
  EXPECT_EQ(cups->reported_default(), "kitchen");
  EXPECT_EQ(list->currentItem()->text(), "kitchen");

  // The test page goes to the new default.
  QTest::mouseClick(w.print_page()->form()->打印_测试按钮, Qt::LeftButton);
  const QList<QByteArray> jobs = kitchen.wait_for(1);
  ASSERT_EQ(jobs.size(), 1) << cups->error_log().toStdString();
  const QStringList pages = pdf_pages(jobs[0]);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages[0].contains("打印测试页")) << pages[0];
  // The old default must now get nothing.
  EXPECT_TRUE(front.wait_for(1, 300).isEmpty());
  w.reject();
}

TEST_F(CupsPrintingTest, TheBillReprintAndThePrizeTicketArrive) {
  ASSERT_TRUE(c().run("insert into 账单 set 流水='20140524180000',桌号='A01',人次='1',成人='1',押金='0.00',"
                      "现金消费='38.00',操作员='admin',时间='2014-05-24',结算='1',时间段='28-38-18',备注='现金结算'"));
  {
    BillDetailWindow detail({"20140524180000", "A01", ""});
    detail.show();
    // The detail window is gone at the end of this block, before the prize ticket is printed, so
    // the reprint is the first job to arrive.
    detail.form()->补打按钮->click();
  }
  // The lottery page prints through the printer source registered here; TearDown clears it again.
  register_lottery_printer();
  register_lottery_page();
  MainWindow main;
  main.open_page(MainPage::Lottery);
  LotteryPage::of(main)->form()->奖项票据编辑框->setPlainText("抽奖领取票据\n奖项为： 3  号");
  LotteryPage::of(main)->form()->中奖按钮->click();

  const QList<QByteArray> jobs = front.wait_for(2);
  ASSERT_EQ(jobs.size(), 2) << cups->error_log().toStdString();
  const QStringList reprint = pdf_pages(jobs[0]);
  ASSERT_EQ(reprint.size(), 1);
  EXPECT_TRUE(reprint[0].contains("A01 应收")) << reprint[0];
  const QStringList ticket = pdf_pages(jobs[1]);
  ASSERT_EQ(ticket.size(), 1);
    // The match allows any run of white space around the 3, since the spacing of the text read
    // back from the PDF may vary.
    EXPECT_TRUE(ticket[0].contains(QRegularExpression("奖项为：\\s+3\\s+号"))) << ticket[0];
}

// The payment is kept and said first; the failed print follows, and nothing comes out later.
TEST_F(CupsPrintingTest, AStoppedQueueIsReportedAfterThePaymentIsCommitted) {
  bool stopped = false;
  // cupsdisable stops the 前台 queue; stopped says whether the tool ran successfully.
  cups->tool("cupsdisable", {"前台"}, &stopped);
  ASSERT_TRUE(stopped);
  // The payment message comes first, then the stopped-queue message.
  check_out({"操作成功!实收:138  应收:138.00  找零:0", kPrinterStoppedMessage});
  EXPECT_EQ(value("select 结算 from 账单"), "1");
  EXPECT_EQ(value("select 状态 from 桌台"), "虚席以待");
  // lpstat -o lists pending jobs; empty output means the failed job was not left in the queue.
  EXPECT_TRUE(cups->tool("lpstat", {"-o"}).trimmed().isEmpty());
  cups->tool("cupsenable", {"前台"});
  // Re-enabling the queue must release nothing: no job arrives within a second.
  EXPECT_TRUE(front.wait_for(1, 1000).isEmpty());
}

TEST_F(CupsPrintingTest, APrinterThatRefusesIsReportedAfterThePaymentIsCommitted) {
  // The refusing port gives a device that never takes the job, so the job stays with CUPS until
  // the wait is over.
  ASSERT_TRUE(cups->add_raw_queue("坏了", refusing_port()));
  ASSERT_TRUE(printer->set_default_printer("坏了"));
  // A 3 s wait instead of the default 10 s keeps the test short; after it the job is cancelled and
  // reported as no answer.
  printer->set_job_wait_ms(3000);
  check_out({"操作成功!实收:138  应收:138.00  找零:0", kPrinterNoAnswerMessage});
  EXPECT_EQ(value("select 结算 from 账单"), "1");
  EXPECT_EQ(value("select 状态 from 桌台"), "虚席以待");
  EXPECT_TRUE(cups->tool("lpstat", {"-o"}).trimmed().isEmpty()) << "the job was cancelled";
}

// While CUPS has the job, the window thread goes on (its timers run) and the cashier sees that the
// receipt is printing; the notice and the wait cursor go when CUPS has answered, done or failed.
TEST_F(CupsPrintingTest, TheCashierSeesThatTheReceiptIsPrintingUntilCupsAnswers) {
  install_printing_notice();
  ASSERT_TRUE(cups->add_raw_queue("坏了", refusing_port()));
  struct Case {
    const char* queue;
    QStringList messages;
  } cases[] = {{"前台", {"操作成功!实收:138  应收:138.00  找零:0"}},
               {"坏了", {"操作成功!实收:138  应收:138.00  找零:0", kPrinterNoAnswerMessage}}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.queue);
    // Each case starts from empty tables, since check_out inserts the same rows again.
    ASSERT_TRUE(c().run("delete from 桌台"));
    ASSERT_TRUE(c().run("delete from 账单"));
    ASSERT_TRUE(printer->set_default_printer(one.queue));
    // 1.5 s is enough for the working queue and bounds the wait on the refusing one.
    printer->set_job_wait_ms(1500);
    BusyNoticeWatch watch;
    check_out(one.messages);
    watch.stop();
    // Ticks counted during checkout show that timers ran while CUPS had the job.
    EXPECT_GT(watch.ticks, 0) << "the window thread was held by CUPS";
    EXPECT_EQ(watch.text, "正在打印……");
    EXPECT_TRUE(watch.wait_cursor);
    // Both the notice and the override cursor must be gone after the job, whether it printed or
    // failed.
    EXPECT_EQ(visible_printing_notice(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(value("select 结算 from 账单"), "1") << "the payment is kept";
  }
  const QList<QByteArray> jobs = front.wait_for(1);
  ASSERT_EQ(jobs.size(), 1) << cups->error_log().toStdString();
  // Only the 前台 case prints: one job holding two copies.
  EXPECT_EQ(pdf_pages(jobs[0]).size(), 2);
}

}  // namespace
