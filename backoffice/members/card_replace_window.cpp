/*
 * Dialog that moves a member to a new card number. It checks both numbers, confirms the new one is
 * free and requires a card on the reader, then changes the row in the database and only then
 * writes the new number to the card. The auto button fills the new number from the program clock.
 * The window is accepted once the row has changed, whether or not the card was written.
 */
#include "backoffice/members/card_replace_window.h"

#include "backoffice/members/card_write_prompt.h"
#include "backoffice/stores/member_card.h"
#include "backoffice/stores/member_store.h"
#include "backoffice/stores/members_texts.h"
#include "core/kit/enter_key.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "ui_CardReplaceWindow.h"
#include "core/state/failure_text.h"

namespace {
void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }
}  // namespace

CardReplaceWindow::CardReplaceWindow(std::int64_t member_id, const QString& card_number, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CardReplaceWindow>()), member_id_(member_id) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  connect(ui->按钮EX1, &QPushButton::clicked, this, &CardReplaceWindow::on_card_replace_auto_clicked);
  connect(ui->写卡按钮, &QPushButton::clicked, this, &CardReplaceWindow::on_card_replace_write_clicked);
  connect(ui->按钮EX2, &QPushButton::clicked, this, &CardReplaceWindow::on_card_replace_exit_clicked);
  // Runs after setupUi, since it fills the old-number field and skins a widget of the form.
  on_card_replace_created(card_number);
}

CardReplaceWindow::~CardReplaceWindow() = default;

void CardReplaceWindow::on_card_replace_created(const QString& card_number) {
  apply_chosen_skin(ui->窗口EX1);
  ui->原卡号编辑框->setText(card_number);
}

void CardReplaceWindow::on_card_replace_auto_clicked() { ui->新卡号编辑框->setText(make_time_serial(program_now())); }

void CardReplaceWindow::on_card_replace_write_clicked() {
  using namespace members;
  const QString old_number = ui->原卡号编辑框->text();
  const QString new_number = ui->新卡号编辑框->text();
  if (old_number.isEmpty()) {
    tell("请输入原卡号！", MessageError);
    return ui->原卡号编辑框->setFocus();
  }
  if (new_number.isEmpty() || !card_number_fits(new_number)) {
    tell(new_number.isEmpty() ? "请输入新卡号！" : kCardNumberTooLongText, MessageError);
    return ui->新卡号编辑框->setFocus();
  }
  // Text-only rules on the pair are checked before any database query.
  if (const QString refusal = card_change_text_refusal(old_number, new_number); !refusal.isEmpty())
    return tell(refusal, MessageError);
  db::Connection* conn = state().db_connection.get();
  // nullopt, from a missing connection or a failed query, is told as a failure with its reason
  // rather than treated as a free number.
  const std::optional<bool> taken = conn ? card_number_taken(*conn, new_number) : std::nullopt;
  if (!taken) return tell(with_reason("换卡失败，请重新操作！", failure_reason(conn)), MessageError);
  if (*taken) {
    tell(kCardNumberTakenText, MessageError);
    return ui->新卡号编辑框->setFocus();
  }
  // A card must lie on the reader before the member is moved to the new number.
  QString on_card;
  // This read only checks that a card is present; the number read into on_card is not used.
  if (const CardResult r = read_member_card(&on_card); r != CardResult::Done)
    return show_card_failure(r == CardResult::NoCard, "请放卡！");
  const WriteOutcome outcome = replace_member_card(*conn, member_id_, old_number, new_number);
  switch (outcome.result) {
    case WriteResult::Done: break;
    case WriteResult::NumberTaken:
      tell(kCardNumberTakenText, MessageError);
      return ui->新卡号编辑框->setFocus();
    case WriteResult::Unstorable: return tell(outcome.error, MessageError);
    case WriteResult::Gone: return tell(with_reason("换卡失败，请重新操作！", "原卡号不是该会员的卡号，或该会员已被注销"), MessageError);
    case WriteResult::Failed: return tell(with_reason("换卡失败，请重新操作！", outcome.error), MessageError);
    // The outcome of the change is not known here, so the user is told which record to look up in
    // the member list.
    case WriteResult::Unknown:
      // The card keeps its number until the member is known to have the new one.
      return tell(unknown_outcome_message("换卡", record_to_check("会员列表", "卡号" + new_number + "的会员"), outcome.error),
                  MessageError);
  }
  if (write_card_after_commit(this, new_number, false, "会员已换到新卡号"))
    tell("换卡成功！请用新卡消费！", MessageInformation);
  // Accepted also when the card write was given up, since the row already carries the new number.
  accept();
}

void CardReplaceWindow::on_card_replace_exit_clicked() { close(); }
