#pragma once
#include <QWidget>

#include <memory>
#include <optional>

#include "backoffice/stores/ledger_totals.h"

class MainWindow;
class QTableView;
namespace Ui {
class ShiftPage;
}

// The shift page: the operator's open movements with their totals, and the hand-over.
class ShiftPage : public QWidget {
  Q_OBJECT
 public:
  explicit ShiftPage(MainWindow& window);
  ~ShiftPage() override;

  // Greets the operator and lists the open movements.
  void load();
  // Refills the list; false (the user was told, unless `quietly`) when the query failed.
  bool fill(bool quietly = false);
  void on_shift_handover_clicked();
  Ui::ShiftPage* form() const { return ui.get(); }
  QTableView* list() const { return list_; }

 private:
  std::unique_ptr<Ui::ShiftPage> ui;
  QTableView* list_;
  // What the list shows, the only amount a hand-over may book; none while the list was not read.
  std::optional<CashTotals> shown_;
};
