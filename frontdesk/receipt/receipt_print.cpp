/*
 * Prints receipts through one printer held in the front-desk state. The template is chosen by
 * kind, filled once, and handed to the printer with the copy count from the print settings. Also
 * builds the fixed text of the test page.
 */
#include "frontdesk/receipt/receipt_print.h"

#include "frontdesk/stores/front_desk_state.h"

ReceiptPrinter& receipt_printer() {
  std::unique_ptr<ReceiptPrinter>& printer = front_desk_state().receipt_printer;
  // The printer is created on first use only; one already in the slot is kept, and later calls
  // reuse the same object.
  if (!printer) printer = std::make_unique<QtReceiptPrinter>();
  return *printer;
}

QString receipt_template_of(const SettingsRecord& settings, ReceiptKind kind) {
  return kind == ReceiptKind::SecondPay ? settings.二消模板 : settings.模板;
}

PrintResult print_filled_receipt(ReceiptPrinter& printer, const QString& template_text, const ReceiptValues& values,
                                 ReceiptKind kind, int copies) {
  // Below one copy, nothing is filled or printed, and the result is success with an empty error.
  if (copies < 1) return {true, {}};
  return printer.print_text(fill_receipt_template(template_text, values, kind), copies);
}

PrintResult print_receipt(ReceiptPrinter& printer, const SettingsRecord& settings, ReceiptKind kind,
                          const ReceiptValues& values) {
  // The copy count comes from receipt_copies(settings.打印, kind).
  return print_filled_receipt(printer, receipt_template_of(settings, kind), values, kind,
                              receipt_copies(settings.打印, kind));
}

QString receipt_test_page_text() {
  static const char* const kLines[] = {
      "打印测试页",
      "恭喜！",
      "欢迎使用Zelvar自助系统！",
      "5.0开发周期历经了8个月的时间！",
      "代码重新编写，植入UI设计！",
      "界面更加华丽，增加用户体验！",
      "非常感谢您使用本系统！",
      "随着发展我们也遇到了瓶颈！",
      "希望有志之士的加入，做大做强！",
      "客服电话：400-000-0000",
      "客服QQ：800000000",
      "客服邮箱：service@example.com",
  };
  QString text;
  // Each line is decoded as UTF-8 and ended by CR LF, so the text ends with a line break too.
  for (const char* line : kLines) text += QString::fromUtf8(line) + "\r\n";
  return text;
}
