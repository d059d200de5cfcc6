#pragma once
#include <QString>

class QWidget;

namespace members {

// Writes the card after the member's row was committed. When the card cannot be written the
// row stays as it is: the user is told so (with the number) and may place the card and try
// again, or leave it for 换卡补卡. True when the card holds the number.
bool write_card_after_commit(QWidget* parent, const QString& number, bool issue, const QString& saved_text);

// The message of a card step that did not succeed ("请放卡！" or the reader's failure).
void show_card_failure(bool no_card, const QString& no_card_text);

}  // namespace members
