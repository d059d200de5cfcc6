#pragma once
// TEMPORARY stand-in until the card reader lands in main: the same calls, no reader.
#include <QString>
#include "member_card.h"
inline constexpr int kCardDone = 0;
inline constexpr int kCardNoCard = 1;
inline constexpr int kCardFailed = 2;
inline constexpr int kCardNumberBlock = 2;
inline constexpr int kCardIssueBlock = 9;
int read_card_number(int handle, int block, QString* buffer);
int write_card_block(int handle, int block, const QString& text);
void beep_card_reader(int handle, int milliseconds);
members::CardReaderState card_reader_state();
