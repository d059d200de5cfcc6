#pragma once
#include <QString>

#include "core/state/card_reader_calls.h"

// The card steps of the members' windows, over the program's card-reader calls.
namespace members {

// Whether the reader may be used yet (the start-up worker reports it).
CardReaderState member_card_reader_state();

enum class CardResult {
  Done,
  NoCard,    // nothing lies on the reader: ask for the card
  Failed,    // the reader failed, or the card did not keep what was written
};

// The number on the card lying on the reader (the text of its number block).
CardResult read_member_card(QString* number);

// Writes the number onto the card: the issue block first when issuing, then the number block,
// which is read back and compared.
CardResult write_member_card(const QString& number, bool issue);

// The short beep after a card was read or issued.
void beep_member_card();

}  // namespace members
