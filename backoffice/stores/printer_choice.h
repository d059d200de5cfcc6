#pragma once
#include <QString>
#include <QStringList>

#include "receipt_printer.h"

// The printers the settings window lists, the choice of the default one (for every CUPS client of
// the user running the program) and the test page.

struct PrinterList {
  QStringList names;
  int default_index = -1;  // from 0; -1 when none of them is the default
};
PrinterList read_printer_list(ReceiptPrinter& printer);

// Makes the named printer the default; done only when the default read back is that printer.
// The message is set when it failed.
struct PrinterChoice {
  bool ok = false;
  QString message;
};
PrinterChoice choose_default_printer(ReceiptPrinter& printer, const QString& name);

// Prints the test page once on the default printer, whatever the print options say.
PrintResult print_test_page(ReceiptPrinter& printer);

inline const char* const kSetDefaultPrinterFailed = "设置默认打印机失败";
inline const char* const kSetDefaultPrinterDone = "设置默认打印机成功";
