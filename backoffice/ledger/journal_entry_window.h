#pragma once
#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class JournalEntryWindow;
}

// Adds an income or an expense to the cash journal, booked under the date the window was opened.
// With "连续添加" ticked it stays open for the next entry.
class JournalEntryWindow : public QDialog {
  Q_OBJECT
 public:
  // `after_entry` runs after each entry written (the journal page shows today's entries again).
  // Entries go through the program's connection as it is at the click.
  explicit JournalEntryWindow(std::function<void()> after_entry, QWidget* parent = nullptr);
  ~JournalEntryWindow() override;

  void on_journal_entry_created();
  void on_journal_entry_add_clicked();
  Ui::JournalEntryWindow* form() const { return ui.get(); }

 private:
  std::unique_ptr<Ui::JournalEntryWindow> ui;
  std::function<void()> after_entry_;
};
