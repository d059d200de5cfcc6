/*
 * Reads, writes and beeps member cards through the program's card-reader calls, always on the
 * reader handle kept in the program state. Each reader result is folded into one of the three
 * CardResult values. A write is confirmed by reading the number block back through
 * read_member_card.
 */
#include "backoffice/stores/member_card.h"

#include "core/state/card_reader_calls.h"
#include "core/state/program_state.h"

namespace members {

namespace {

CardResult card_result(int reader_result) {
  // Any other code, including ones not named here, counts as Failed.
  if (reader_result == kCardDone) return CardResult::Done;
  return reader_result == kCardNoCard ? CardResult::NoCard : CardResult::Failed;
}

// Read on every call, so a handle the start-up worker sets later is picked up.
int handle() { return state().card_reader_handle; }

}  // namespace

CardReaderState member_card_reader_state() { return state().card_reader_state; }

CardResult read_member_card(QString* number) {
  QString text;
  const CardResult result = card_result(read_card_number(handle(), kCardNumberBlock, &text));
  // The number is left untouched unless the read succeeded.
  if (result == CardResult::Done) *number = text;
  return result;
}

CardResult write_member_card(const QString& number, bool issue) {
  if (issue) {
    // A failed issue block stops the write before the number block is touched.
    if (const CardResult r = card_result(write_card_block(handle(), kCardIssueBlock, number)); r != CardResult::Done)
      return r;
  }
  if (const CardResult r = card_result(write_card_block(handle(), kCardNumberBlock, number)); r != CardResult::Done)
    return r;
  QString back;
  const CardResult r = read_member_card(&back);
  if (r != CardResult::Done) return r;
  // A card that reads back different text is Failed, even though each write reported done.
  return back == number ? CardResult::Done : CardResult::Failed;
}

void beep_member_card() { beep_card_reader(handle(), 20); }

}  // namespace members
