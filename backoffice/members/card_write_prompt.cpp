/*
 * Card-writing messages shared by the member windows: a failure notice for a card step, and a loop
 * that keeps retrying the card write after a database commit until it succeeds or the user gives
 * up.
 */
#include "backoffice/members/card_write_prompt.h"

#include "backoffice/stores/member_card.h"
#include "core/kit/modal.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"

namespace members {

namespace {
constexpr const char* kReaderFailedText = "读卡器读写失败，请检查读卡器和卡片后再试！";
}

void show_card_failure(bool no_card, const QString& no_card_text) {
  if (no_card)
    show_message(no_card_text, MessageError, state().skin_picture);
  else
    show_message(kReaderFailedText, MessageError, state().skin_picture);
}

bool write_card_after_commit(QWidget* parent, const QString& number, bool issue, const QString& saved_text) {
  // Loops with no limit: each failed write asks again, and only Yes repeats; any other answer ends
  // with false.
  for (;;) {
    const CardResult result = write_member_card(number, issue);
    if (result == CardResult::Done) return true;
    const QString why = result == CardResult::NoCard ? "读卡器上没有卡" : "读卡器写卡失败";
    const QString text = saved_text + "（卡号 " + number + "），但卡没有写成功（" + why +
                         "）。\r\n\r\n请放好卡后点“是”重新写卡；点“否”以后可用“换卡补卡”写卡。";
    if (system_message_box(parent, "注意：", text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) !=
        QMessageBox::Yes) {
      show_message("卡没有写入：以后请用“换卡补卡”给该会员写卡。", MessageInformation, state().skin_picture);
      return false;
    }
  }
}

}  // namespace members
