#pragma once
#include <QString>

#include "core/state/settings_record.h"
#include "frontdesk/receipt/receipt_template.h"
#include "receipt_printer.h"

// Printing the receipts: the template of the kind, filled once, printed as many times as the
// print options ask, on the printer of the program (see receipt_printer()).

// The program's printer: the system's default printer unless a test put another one in place.
ReceiptPrinter& receipt_printer();

// 二消模板 for the second consumption, 模板 for the other three receipts.
QString receipt_template_of(const SettingsRecord& settings, ReceiptKind kind);

// Fills and prints the template `copies` times. Zero copies prints nothing and succeeds.
PrintResult print_filled_receipt(ReceiptPrinter& printer, const QString& template_text, const ReceiptValues& values,
                                 ReceiptKind kind, int copies);

// The receipt of a kind, as many copies as 设置.打印 asks (the reprint: one).
PrintResult print_receipt(ReceiptPrinter& printer, const SettingsRecord& settings, ReceiptKind kind,
                          const ReceiptValues& values);

// The text of the settings window's test page (lines ended by CR LF).
QString receipt_test_page_text();
