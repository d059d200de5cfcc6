/*
 * Shows a dialog that adds one cash journal entry. The add button gathers the summary, the amount,
 * the income or expense choice, the current user and the fixed date into a JournalEntry. It checks
 * the amount, then writes the entry through the program's connection. after_entry runs after each
 * successful write, and the tick box decides whether the dialog closes after an add.
 */
#include "backoffice/ledger/journal_entry_window.h"

#include "backoffice/stores/journal_entry.h"
#include "core/kit/enter_key.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ui_JournalEntryWindow.h"
#include "core/state/failure_text.h"

JournalEntryWindow::JournalEntryWindow(std::function<void()> after_entry, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::JournalEntryWindow>()), after_entry_(std::move(after_entry)) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->日记账_添加按钮, &QPushButton::clicked, this, &JournalEntryWindow::on_journal_entry_add_clicked);
  // Sets the skin and the date box before the dialog is shown.
  on_journal_entry_created();
}

JournalEntryWindow::~JournalEntryWindow() = default;

void JournalEntryWindow::on_journal_entry_created() {
  apply_chosen_skin(ui->窗口EX1);
  // The date box is read-only and set once here, so every entry from this window carries the date
  // it was opened on, while program_now() gives each entry its own time.
  ui->日记账_日期编辑框->setEnabled(false);
  ui->日记账_日期编辑框->setText(format_local_time(2, program_now()));
}

void JournalEntryWindow::on_journal_entry_add_clicked() {
  const ProgramState& s = state();
  const JournalEntry entry{ui->日记账_摘要编辑框->text(),
                           ui->日记账_金额编辑框->text(),
                           ui->收入单选框->isChecked(),
                           s.current_user_name,
                           ui->日记账_日期编辑框->text(),
                           program_now()};
  // A refused amount keeps the window open for a correction, whatever the tick.
  if (const JournalAmount amount = check_journal_amount(entry.amount); !amount.amount) {
    show_message(amount.error, MessageError, s.skin_picture);
    return;
  }
  // Stands for a missing connection: not written, with the failed-add message and the
  // no-connection reason.
  JournalAddResult result{false, false, with_reason(kJournalAddFailed, kNoConnectionReason), kNoConnectionReason};
  if (s.db_connection) result = add_journal_entry(*s.db_connection, entry);
  show_message(result.message, result.written ? MessageInformation : MessageError, s.skin_picture);
  if (result.written && after_entry_) after_entry_();
  // Unticked, the dialog closes after any add that passed the amount check, and it is accepted
  // only when the entry was written.
  if (!ui->选择框EX1->isChecked()) done(result.written ? QDialog::Accepted : QDialog::Rejected);
}
