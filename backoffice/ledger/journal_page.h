#pragma once
#include <QWidget>

#include <memory>

class MainWindow;
class QTableView;
namespace Ui {
class JournalPage;
}

// The cash journal page: the entries of a date range with their totals, and new entries.
class JournalPage : public QWidget {
  Q_OBJECT
 public:
  explicit JournalPage(MainWindow& window);
  ~JournalPage() override;

  // Today's entries, the date boxes set to today.
  void load();
  void on_journal_query_clicked();
  void on_journal_add_entry_clicked();
  // Today's entries, whatever range was shown.
  void refresh_journal_today();
  Ui::JournalPage* form() const { return ui.get(); }
  QTableView* list() const { return list_; }

 private:
  // One date: that day's rows; two: the rows of that day range.
  bool fill(const QStringList& dates);
  std::unique_ptr<Ui::JournalPage> ui;
  MainWindow& window_;
  QTableView* list_;
};
