/*
 * Tests how the back office lists printers, moves the default printer and prints a test page,
 * using recording printer doubles in place of a real printer system. choose_default_printer is
 * expected to report success only when a later read_printer_list shows the new default, so a
 * change the printer system accepts but does not apply counts as a failure. print_test_page is
 * expected to send one copy of receipt_test_page_text to the default printer and to pass a printer
 * failure through as its error.
 */
#include <gtest/gtest.h>

#include "backoffice/stores/printer_choice.h"
#include "frontdesk/receipt/receipt_print.h"

namespace {

// A printer system that says yes to a change of the default but keeps the old one.
class StubbornPrinters : public RecordingReceiptPrinter {
 public:
  // Says yes to every change but leaves the default where it was, so only a check made after the
  // change can show it did not take.
  bool set_default_printer(const QString&) override { return true; }
};

TEST(PrinterChoice, ListsThePrintersWithTheDefaultAndMovesItToTheChosenOne) {
  RecordingReceiptPrinter printers;
  printers.set_printers({"厨房", "前台", "吧台"}, "前台");
  PrinterList list = read_printer_list(printers);
  EXPECT_EQ(list.names, (QStringList{"厨房", "前台", "吧台"}));
  // The index is zero-based: "前台" is the second of three names, so 1.
  EXPECT_EQ(list.default_index, 1);

  const PrinterChoice chosen = choose_default_printer(printers, "吧台");
  EXPECT_TRUE(chosen.ok);
  // Re-reading the list shows the move: "吧台" is third, so index 2.
  EXPECT_EQ(read_printer_list(printers).default_index, 2);
}

TEST(PrinterChoice, AChangeThatDidNotTakeIsAFailureAndTheDefaultStays) {
  StubbornPrinters stubborn;
  stubborn.set_printers({"厨房", "前台", "吧台"}, "前台");
  RecordingReceiptPrinter refusing;
  refusing.set_printers({"厨房", "前台"}, "前台");
  struct Case {
    const char* what;
    ReceiptPrinter* printer;
    const char* name;
  };
  // A change accepted but not applied, a name not among the printers, and an empty name all expect
  // the same message, with "前台" still the default at index 1 in both lists.
  const Case cases[] = {{"not taken", &stubborn, "吧台"}, {"refused", &refusing, "不存在"}, {"no name", &refusing, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PrinterChoice r = choose_default_printer(*c.printer, QString::fromUtf8(c.name));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, kSetDefaultPrinterFailed);
    EXPECT_EQ(read_printer_list(*c.printer).default_index, 1);
  }
}

TEST(PrinterChoice, NoPrinterGivesAnEmptyListAndAFailedTestPage) {
  RecordingReceiptPrinter none;
  none.set_printers({});
  const PrinterList list = read_printer_list(none);
  EXPECT_TRUE(list.names.isEmpty());
  // -1 marks that there is no default when the list is empty.
  EXPECT_EQ(list.default_index, -1);
  const PrintResult r = print_test_page(none);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNoPrinterMessage);
}

TEST(PrinterChoice, TheTestPageIsPrintedOnceOnTheDefaultPrinter) {
  RecordingReceiptPrinter printers;
  printers.set_printers({"厨房", "前台"}, "前台");
  EXPECT_TRUE(print_test_page(printers).ok);
  ASSERT_EQ(printers.jobs().size(), 1);
  EXPECT_EQ(printers.jobs()[0].copies, 1);
  EXPECT_EQ(printers.jobs()[0].text, receipt_test_page_text());
  EXPECT_TRUE(printers.jobs()[0].text.startsWith("打印测试页\r\n恭喜！\r\n"));

  printers.set_failure(kPrinterStartMessage);
  const PrintResult failed = print_test_page(printers);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, kPrinterStartMessage);
}

}  // namespace
