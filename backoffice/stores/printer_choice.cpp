/*
 * Bridges the settings window and a ReceiptPrinter: it lists the printers with the position of the
 * current default, sets a new default and confirms it by reading it back, and prints the test page
 * once.
 */
#include "backoffice/stores/printer_choice.h"

#include "frontdesk/receipt/receipt_print.h"

PrinterList read_printer_list(ReceiptPrinter& printer) {
  PrinterList list;
  list.names = printer.printer_names();
  const QString current = printer.default_printer_name();
  // indexOf gives -1 when the default is not among the listed names.
  if (!current.isEmpty()) list.default_index = static_cast<int>(list.names.indexOf(current));
  return list;
}

PrinterChoice choose_default_printer(ReceiptPrinter& printer, const QString& name) {
  if (!name.isEmpty() && printer.set_default_printer(name) && printer.default_printer_name() == name)
    return {true, {}};
  return {false, QString::fromUtf8(kSetDefaultPrinterFailed)};
}

PrintResult print_test_page(ReceiptPrinter& printer) { return printer.print_text(receipt_test_page_text(), 1); }
