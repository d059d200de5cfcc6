/*
 * Implements the payment windows' member box: a grey hint in the card box, a lookup by typed
 * number or by the card reader, and holding the found member's id and visits in slots the caller
 * passes in. Every failure shows its own message and returns nullopt, so callers hold a member
 * only when one came back.
 */
#include "core/kit/hint_box.h"
#include "frontdesk/payment/payment_member.h"

#include <QLabel>
#include <QLineEdit>

#include "core/shell/message_window.h"
#include "core/state/card_reader_calls.h"
#include "core/state/program_state.h"
#include "stored_text.h"
#include "core/state/failure_text.h"

namespace {

const char* const kCardHint = "请读卡或输入会员卡号";

}  // namespace

void show_card_hint(QLineEdit* box) { show_grey_hint(box, kCardHint); }

void clear_card_hint(QLineEdit* box) { clear_grey_hint(box); }

std::optional<PaymentMember> find_member_by_card(const QString& card_number) {
  const auto error = [](const QString& text) { show_message(text, MessageError, state().skin_picture); };
  // A number that search_refusal rejects is reported and never queried.
  if (const QString refusal = search_refusal("会员卡号", card_number); !refusal.isEmpty()) {
    error(refusal);
    return std::nullopt;
  }
  db::Connection* conn = state().db_connection.get();
  // A missing connection counts as a failed lookup and is reported with its failure reason, never
  // as "no such member".
  const auto member = conn ? find_payment_member(*conn, card_number) : db::Lookup<PaymentMember>::failure();
  if (member.failed) {
    error(with_reason("查询会员失败", failure_reason(conn)));
    return std::nullopt;
  }
  if (!member.found) error("抱歉没有找到该会员！");
  // found is itself the optional: empty when no member matched, after the message above.
  return member.found;
}

std::optional<PaymentMember> read_member_card(QLineEdit* box) {
  const int handle = state().card_reader_handle;
  // read_card_number gets a buffer of 16 spaces to write the number into.
  QString number = QString(16, ' ');
  const int result = read_card_number(handle, kCardNumberBlock, &number);
  if (result == kCardNoCard) {
    show_message("请放卡", MessageInformation, state().skin_picture);
    return std::nullopt;
  }
  if (result != kCardDone) {
    show_message("读卡失败，请检查读卡器！", MessageError, state().skin_picture);
    return std::nullopt;
  }
  // These steps run only after a good read: the reader beeps, the hint is cleared, the number goes
  // into the box, and then the same lookup runs as for a typed number.
  beep_card_reader(handle, 20);
  clear_card_hint(box);
  box->setText(number);
  return find_member_by_card(number);
}

void hold_payment_member(const std::optional<PaymentMember>& member, QString& id, QString& visits, QLabel* name,
                         QLabel* points) {
  // nullopt leaves the slots and labels untouched, so a failed lookup keeps the member held
  // before.
  if (!member) return;
  id = member->id;
  visits = member->visits;
  name->setText(member->name);
  points->setText(member->points);
}

void release_payment_member(QString& id, QString& visits, QLineEdit* card_box) {
  id.clear();
  visits.clear();
  show_card_hint(card_box);
}
