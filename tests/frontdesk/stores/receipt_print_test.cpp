/*
 * Tests print_receipt through a RecordingReceiptPrinter, which keeps every printed page as its
 * list of lines. The copies for each receipt kind come from the 打印 options, and checkout prints 模板
 * filled with the values. With no printers the print fails with kNoPrinterMessage, and the
 * program's printer held in front_desk_state can be replaced by a recording one.
 */
#include <gtest/gtest.h>

#include "core/state/program_state.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"

namespace {

// Only the two templates and the options are set, and the rest of the record keeps its defaults.
SettingsRecord print_settings(const QString& options) {
  SettingsRecord s;
  s.模板 = "桌号：$桌号$\r\n$报表$合计：$合计$";
  s.二消模板 = "二消 $桌号$ $合计$";
  s.打印 = options;
  return s;
}

const ReceiptValues kValues{{"$桌号$", "A01"}, {"$报表$", "可乐      2     6.00元\r\n"}, {"$合计$", "106.00"}};

}  // namespace

// With these options, checkout prints twice and second-pay none because its switch is 否, while
// clear-table and bill detail print once each. A page is the filled template split at CR LF.
// Options with fewer than six fields print nothing and still report ok.
TEST(ReceiptPrint, EachReceiptPrintsItsTemplateAsOftenAsTheOptionsAsk) {
  RecordingReceiptPrinter printer;
  const SettingsRecord s = print_settings("是|2|否|1|是|1");
  struct Case {
    ReceiptKind kind;
    int pages;
  } cases[] = {{ReceiptKind::Checkout, 2}, {ReceiptKind::ClearTable, 1}, {ReceiptKind::BillDetail, 1},
               {ReceiptKind::SecondPay, 0}};
  for (const Case& c : cases) {
    printer.clear();
    EXPECT_TRUE(print_receipt(printer, s, c.kind, kValues).ok);
    EXPECT_EQ(printer.pages().size(), c.pages);
  }
  printer.clear();
  print_receipt(printer, s, ReceiptKind::Checkout, kValues);
  EXPECT_EQ(printer.pages()[0], QStringList({"桌号：A01", "可乐      2     6.00元", "合计：106.00"}));
  EXPECT_EQ(printer.pages()[1], printer.pages()[0]);

  printer.clear();
  EXPECT_TRUE(print_receipt(printer, print_settings("是|1"), ReceiptKind::Checkout, kValues).ok);
  EXPECT_TRUE(printer.pages().isEmpty());
}

TEST(ReceiptPrint, AFailedPrintIsReported) {
  RecordingReceiptPrinter printer;
  printer.set_printers({});
  const PrintResult r = print_receipt(printer, print_settings("是|1|是|1|是|1"), ReceiptKind::Checkout, kValues);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNoPrinterMessage);
}

// init_statics must run before front_desk_state is used and free_statics at the end.
// receipt_printer returns whichever printer was installed there.
TEST(ReceiptPrint, TheProgramPrinterCanBeReplacedAndPrintsTheTestPage) {
  init_statics();
  auto recording = std::make_unique<RecordingReceiptPrinter>();
  RecordingReceiptPrinter* seen = recording.get();
  front_desk_state().receipt_printer = std::move(recording);
  EXPECT_EQ(&receipt_printer(), seen);
  EXPECT_TRUE(receipt_printer().print_text(receipt_test_page_text(), 1).ok);
  ASSERT_EQ(seen->pages().size(), 1);
  const QStringList rows = seen->pages()[0];
  ASSERT_EQ(rows.size(), 13);  // twelve lines, each ended by CR LF
  EXPECT_EQ(rows[0], "打印测试页");
  EXPECT_EQ(rows[2], "欢迎使用Zelvar自助系统！");
  EXPECT_EQ(rows[8], "希望有志之士的加入，做大做强！");
  free_statics();
}
