#pragma once
#include <QDialog>
#include <QString>

#include <memory>

#include "core/database/db.h"
#include "frontdesk/receipt/receipt_values.h"

namespace Ui {
class BillDetailWindow;
}

// Which bill the detail shows: the clicked row's serial, table and bill id (an id that is no
// whole number is not used; then the first bill of the serial is shown).
struct BillKey {
  QString serial;
  QString table_name;
  QString id;
};

// Read-only detail of one bill with its items; 补打按钮 prints its receipt again and closes it.
class BillDetailWindow : public QDialog {
  Q_OBJECT
 public:
  // Reads the bill through the program's connection.
  explicit BillDetailWindow(const BillKey& bill, QWidget* parent = nullptr);
  ~BillDetailWindow() override;

  void on_bill_detail_created();
  // false when the bill could not be read (the user was told).
  bool load_bill_detail();
  bool load_bill_items();
  void print_bill_detail_receipt();

  // The labels as the receipt reads them.
  BillLabels shown_labels() const;
  Ui::BillDetailWindow* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::BillDetailWindow> ui;
  BillKey bill_;
};
