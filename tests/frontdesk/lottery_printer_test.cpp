/*
 * Checks that the lottery page's prize button prints the ticket text on the receipt printer held
 * in front_desk_state, including a printer installed after register_lottery_printer has run.
 * TearDown clears the lottery printer source before the base teardown, so each test starts without
 * one.
 */
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/shell/lottery_page.h"
#include "core/shell/main_window.h"
#include "frontdesk/front_desk_hooks.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "program_fixture.h"
#include "ui_LotteryPage.h"

namespace {

class LotteryPrinterTest : public ProgramTest {
 protected:
  void TearDown() override {
    set_lottery_printer_source({});
    ProgramTest::TearDown();
  }
};

// The prize ticket goes to the printer the receipts use, also one put in place after start-up.
TEST_F(LotteryPrinterTest, TheTicketGoesToTheReceiptPrinter) {
  login_as("admin");
  register_lottery_printer();
  auto recording = std::make_unique<RecordingReceiptPrinter>();
  RecordingReceiptPrinter* seen = recording.get();
  // The recording printer goes in after register_lottery_printer, so the page must find the
  // current printer when it prints; the last assertion checks that receipt_printer() returns this
  // same object.
  front_desk_state().receipt_printer = std::move(recording);
  register_lottery_page();
  MainWindow w;
  w.open_page(MainPage::Lottery);
  LotteryPage::of(w)->form()->奖项票据编辑框->setPlainText("抽奖领取票据\n奖项为： 3  号");
  LotteryPage::of(w)->form()->中奖按钮->click();
  ASSERT_EQ(seen->jobs().size(), 1);
  EXPECT_EQ(seen->jobs()[0].text, "抽奖领取票据\n奖项为： 3  号");
  EXPECT_EQ(&receipt_printer(), seen);
}

}  // namespace
