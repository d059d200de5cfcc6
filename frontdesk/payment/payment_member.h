#pragma once
#include <QString>

#include <optional>

#include "frontdesk/stores/member_lookup.h"

class QLabel;
class QLineEdit;

// The member box of the payment windows (checkout, second consumption): a card box that starts
// with a grey hint, a lookup by the typed number and one by reading the card.

// Puts the grey hint into the card box.
void show_card_hint(QLineEdit* box);
// Empties the box and turns it black when it still shows the hint (the cashier entered it).
void clear_card_hint(QLineEdit* box);

// The member of a card number; nullopt after a message: "抱歉没有找到该会员！" or the failed
// query (a failed query is never taken for "no such member").
std::optional<PaymentMember> find_member_by_card(const QString& card_number);
// Reads the card on the reader into the box (after a beep) and looks the member up; nullopt
// after a message ("请放卡", a reader failure, or a lookup failure as above).
std::optional<PaymentMember> read_member_card(QLineEdit* box);

// Holds the member found for the payment: its id and visit count into the window's slots of the
// front-desk state, its name and points into the labels. A lookup that found none (nullopt) keeps
// the member held before.
void hold_payment_member(const std::optional<PaymentMember>& member, QString& id, QString& visits, QLabel* name,
                         QLabel* points);
// A payment window opens holding no member: the slots are emptied, the card box shows its hint.
void release_payment_member(QString& id, QString& visits, QLineEdit* card_box);
