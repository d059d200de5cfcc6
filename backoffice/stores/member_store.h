#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "core/database/db.h"

// The members' writes and reads, without widgets: one function per action, each in one
// transaction where it writes, returning what happened. A write whose answer was lost is read
// back before it is told: done when the row shows it, failed when it surely does not.
namespace members {

// What the page's form holds of a member besides the counters the program keeps itself.
struct MemberValues {
  QString card_number;
  QString name;
  QString sex;
  QString mobile;
  QString birthday;
  QString id_number;
  QString member_type;
};

enum class WriteResult {
  Done,
  NumberTaken,  // another member holds the card number (maybe written by another terminal just now)
  Gone,         // the member (or, for a card change, the old number) is not there any more
  Unstorable,   // a text its column cannot hold; `error` names the box, nothing was sent
  Failed,       // the server refused, or nothing was written; `error` says why
  Unknown,      // the connection died after the write was sent and reading it back failed too
};
struct WriteOutcome {
  WriteResult result = WriteResult::Failed;
  QString error;
  std::int64_t id = 0;  // the new member's id after an add
};

// Card numbers fit one card block: 16 GBK bytes.
inline constexpr int kMaxCardNumberBytes = 16;
bool card_number_fits(const QString& number);

// Why the form's texts cannot be stored ("姓名含有不能保存的字符：😀"), empty when they can.
QString member_text_refusal(const MemberValues& member);
// The same for the two card numbers of a card change.
QString card_change_text_refusal(const QString& old_number, const QString& new_number);

// Whether a member holds this exact card number; nullopt when the server could not say.
std::optional<bool> card_number_taken(db::Connection& conn, const QString& number);

// Registers a member: visits, points and redeemed points 0, registered `today`. Refuses a card
// number that another member holds, looked up under a lock inside the transaction, so two
// terminals never both store one number (the later one fails or finds it taken).
WriteOutcome add_member(db::Connection& conn, const MemberValues& member, const QString& today);

// Saves the form into member `id`; the counters are left as the database holds them.
WriteOutcome modify_member(db::Connection& conn, std::int64_t id, const MemberValues& member);

WriteOutcome delete_member(db::Connection& conn, std::int64_t id);

// Moves member `id` from `old_number` to `new_number`, which nobody may hold.
WriteOutcome replace_member_card(db::Connection& conn, std::int64_t id, const QString& old_number,
                                 const QString& new_number);

// Which members the list shows, in which order.
enum class MemberListing {
  All,       // as stored
  OfCard,    // the member of the card number `card_number` (卡号)
  ByVisits,  // most visits first
  ByPoints,  // most points first
};
// The members list's rows in the named columns (of 会员); nullopt when the read failed.
std::optional<db::TextTable> read_member_list(db::Connection& conn, MemberListing listing, const QStringList& columns,
                                              const QString& card_number = {});

// The names of the member types, in stored order; nullopt when the read failed.
std::optional<QStringList> member_type_names(db::Connection& conn);

}  // namespace members
