#pragma once
#include <QWidget>

#include <memory>
#include <vector>

class MainWindow;
class QTableView;
namespace Ui {
class BillsPage;
}

// The bills page: the bills of a date range with their totals, the detail of a bill, the
// workbook export of the range and the workbooks exported so far.
class BillsPage : public QWidget {
  Q_OBJECT
 public:
  explicit BillsPage(MainWindow& window);
  ~BillsPage() override;

  // Today's bills and the exported workbooks.
  void load();
  void on_bills_query_clicked();
  // Row and column of the clicked cell, from 1; column 14 opens the bill's detail.
  void on_bills_cell_clicked(int row, int column);
  void on_bills_export_clicked();
  void on_bills_history_item_clicked(int item);
  void list_exported_files();
  Ui::BillsPage* form() const { return ui.get(); }
  QTableView* list() const { return list_; }

 private:
  // One date: that day's rows; two: the rows of that day range.
  bool fill(const QStringList& dates);
  std::unique_ptr<Ui::BillsPage> ui;
  MainWindow& window_;
  QTableView* list_;
  QStringList workbook_paths_;     // by item of the history list
};
