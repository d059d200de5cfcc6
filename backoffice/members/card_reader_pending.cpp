// TEMPORARY stand-in until the card reader lands in main.
#include "card_reader_calls.h"
int read_card_number(int, int, QString*) { return kCardFailed; }
int write_card_block(int, int, const QString&) { return kCardFailed; }
void beep_card_reader(int, int) {}
members::CardReaderState card_reader_state() { return members::CardReaderState::Failed; }
