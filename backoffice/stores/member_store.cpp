/*
 * Carries out the members' database actions. Each write first checks that its texts fit, then runs
 * one attempt in a transaction. The attempt's outcome goes with a witness of the intended row to
 * db::settled, which decides a lost answer by reading that row. Adds, edits and card changes lock
 * any other holder of the card number inside their transaction before they write. Reads return
 * tables or names, or nullopt when the query failed.
 */
#include "backoffice/stores/member_store.h"

#include "core/database/list_read.h"
#include "core/database/row_witness.h"
#include "gbk.h"
#include "stored_text.h"

namespace members {

namespace {

// The result kind comes from db::failure for this connection and the error is the connection's
// last one. id is kept so that a lost COMMIT can still be checked against its row.
WriteOutcome failed(db::Connection& conn, std::int64_t id = 0) {
  return {db::failure<WriteResult>(conn), conn.last_error(), id};
}

// A refused guarded statement is told as Gone with no error text; Failed and Unknown both go to
// failed.
WriteOutcome of_guarded(db::Outcome o, db::Connection& conn) {
  if (o == db::Outcome::Refused) return {WriteResult::Gone, {}};
  return failed(conn);
}

// db::settled may replace the result after checking the witness, and may fill the error.
WriteOutcome settled(db::Connection& conn, WriteOutcome out, const db::Witness& witness) {
  out.result = db::settled(conn, out.result, witness, &out.error);
  return out;
}

// Looks for another holder of the number and keeps the rows (and the gap) locked until the
// transaction ends; `except` is a member allowed to hold it already.
std::optional<bool> number_held_locked(db::Connection& conn, const QString& number, std::int64_t except) {
  // id<>except lets a member keep its own number on an edit; adds and card changes pass 0.
  const auto rows = conn.query("select id from 会员 where 卡号=? and id<>? for update", {number, db::Value::integer(except)});
  if (!rows) return std::nullopt;
  // nullopt when the query failed, so callers give up on the transaction rather than guess.
  return !rows->empty();
}

WriteOutcome add_member_once(db::Connection& conn, const MemberValues& m, const QString& today) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  // Checked inside the transaction so the lock holds until commit. Checked outside it, another
  // terminal could insert the same number between the check and the insert.
  const auto held = number_held_locked(conn, m.card_number, 0);
  if (!held) return failed(conn);
  // A taken number returns before anything is written.
  if (*held) return {WriteResult::NumberTaken, {}};
  if (!conn.run("insert into 会员 set `卡号`=?,`姓名`=?,`性别`=?,`手机`=?,`生日`=?,`身份证号`=?,"
                "`消费次数`=0,`消费积分`=0,`已兑积分`=0,`注册时间`=?,`会员类型`=?",
                {m.card_number, m.name, m.sex, m.mobile, m.birthday, m.id_number, today, m.member_type}))
    return failed(conn);
  // Known before the COMMIT: the row of this id is the witness of a COMMIT whose answer is lost.
  const std::int64_t id = static_cast<std::int64_t>(conn.insert_id());
  if (!tx.commit()) return failed(conn, id);
  return {WriteResult::Done, {}, id};
}

WriteOutcome modify_member_once(db::Connection& conn, std::int64_t id, const MemberValues& m) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  // The member's own id is exempt, so saving the form with an unchanged number is not told as
  // taken.
  const auto held = number_held_locked(conn, m.card_number, id);
  if (!held) return failed(conn);
  if (*held) return {WriteResult::NumberTaken, {}};
  const db::Outcome o =
      conn.run_guarded("update 会员 set `卡号`=?,`姓名`=?,`性别`=?,`手机`=?,`生日`=?,`身份证号`=?,`会员类型`=? where id=?",
                       {m.card_number, m.name, m.sex, m.mobile, m.birthday, m.id_number, m.member_type,
                        db::Value::integer(id)});
  // A member removed by another terminal makes the guarded update refused, which is told as Gone.
  if (o != db::Outcome::Done) return of_guarded(o, conn);
  if (!tx.commit()) return failed(conn, id);
  return {WriteResult::Done, {}, id};
}

WriteOutcome replace_member_card_once(db::Connection& conn, std::int64_t id, const QString& old_number,
                                      const QString& new_number) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  // No member is exempt here: moving a member to the number it already holds gives NumberTaken.
  const auto held = number_held_locked(conn, new_number, 0);
  if (!held) return failed(conn);
  if (*held) return {WriteResult::NumberTaken, {}};
  const db::Outcome o =
      conn.run_guarded("update 会员 set 卡号=? where id=? and 卡号=?", {new_number, db::Value::integer(id), old_number});
  if (o != db::Outcome::Done) return of_guarded(o, conn);
  if (!tx.commit()) return failed(conn, id);
  return {WriteResult::Done, {}, id};
}

}  // namespace

// The columns of 会员 are VARCHAR(50): fifty characters each.
constexpr int kMemberColumnCharacters = 50;

QString member_text_refusal(const MemberValues& m) {
  // Each of the seven texts is checked against fifty characters, and text_refusal names the box in
  // its message.
  const int n = kMemberColumnCharacters;
  return text_refusal({{"卡号", m.card_number, n}, {"姓名", m.name, n}, {"性别", m.sex, n}, {"手机", m.mobile, n},
                       {"生日", m.birthday, n}, {"身份证", m.id_number, n}, {"会员类型", m.member_type, n}});
}

QString card_change_text_refusal(const QString& old_number, const QString& new_number) {
  return text_refusal({{"原卡号", old_number, kMemberColumnCharacters}, {"新卡号", new_number, kMemberColumnCharacters}});
}

// Counted in GBK bytes, not characters: sixteen ASCII digits fit, and so do eight Chinese
// characters at two bytes each, but nine do not.
bool card_number_fits(const QString& number) { return gbk::byte_length(number) <= kMaxCardNumberBytes; }

std::optional<bool> card_number_taken(db::Connection& conn, const QString& number) {
  // A plain read without a lock; the writes check again under the lock.
  const auto rows = conn.query("select id from 会员 where 卡号=?", {number});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

WriteOutcome add_member(db::Connection& conn, const MemberValues& m, const QString& today) {
  if (QString refusal = member_text_refusal(m); !refusal.isEmpty()) return {WriteResult::Unstorable, refusal};
  const WriteOutcome out = add_member_once(conn, m, today);
  // The witness is the row of the new id holding this card number. When the attempt failed before
  // the insert, out.id is still 0.
  return settled(conn, out, db::row_inserted("会员", static_cast<std::uint64_t>(out.id), "`卡号`=?", {m.card_number}));
}

WriteOutcome modify_member(db::Connection& conn, std::int64_t id, const MemberValues& m) {
  if (QString refusal = member_text_refusal(m); !refusal.isEmpty()) return {WriteResult::Unstorable, refusal};
  // The witness is the member's row holding every value of the form, so a lost COMMIT counts as
  // done only when all of them are there.
  return settled(conn, modify_member_once(conn, id, m),
                 db::row_holds("会员", "id", id,
                               {{"卡号", m.card_number}, {"姓名", m.name}, {"性别", m.sex}, {"手机", m.mobile},
                                {"生日", m.birthday}, {"身份证号", m.id_number}, {"会员类型", m.member_type}}));
}

WriteOutcome delete_member(db::Connection& conn, std::int64_t id) {
  // A single statement with no transaction or lock; a member already removed is refused and told
  // as Gone.
  const db::Outcome o = conn.run_guarded("delete from 会员 where id=?", {db::Value::integer(id)});
  const WriteOutcome out = o == db::Outcome::Done ? WriteOutcome{WriteResult::Done, {}, id} : of_guarded(o, conn);
  // Settled against the row being gone, so a lost answer counts as done when no row of this id
  // remains.
  return settled(conn, out, db::row_gone("会员", "id", id));
}

WriteOutcome replace_member_card(db::Connection& conn, std::int64_t id, const QString& old_number,
                                 const QString& new_number) {
  if (QString refusal = card_change_text_refusal(old_number, new_number); !refusal.isEmpty())
    return {WriteResult::Unstorable, refusal};
  // The witness only needs the new number on the member's row.
  return settled(conn, replace_member_card_once(conn, id, old_number, new_number),
                 db::row_holds("会员", "id", id, {{"卡号", new_number}}));
}

std::optional<db::TextTable> read_member_list(db::Connection& conn, MemberListing listing, const QStringList& columns,
                                              const QString& card_number) {
  switch (listing) {
    case MemberListing::All: break;
    case MemberListing::OfCard: return db::read_list(conn, "会员", columns, "where 卡号=?", {card_number});
    case MemberListing::ByVisits: return db::read_list(conn, "会员", columns, "order by 消费次数 desc");
    case MemberListing::ByPoints: return db::read_list(conn, "会员", columns, "order by 消费积分 desc");
  }
  // All has no return of its own: it leaves the switch and reads every row with no condition or
  // order.
  return db::read_list(conn, "会员", columns);
}

std::optional<QStringList> member_type_names(db::Connection& conn) {
  // Only rows of type 会员类型 are read, with no order clause.
  const auto rows = conn.query("SELECT 名称 FROM `分类` WHERE `类型` = '会员类型'");
  if (!rows) return std::nullopt;
  QStringList names;
  for (const db::Row& row : rows->rows) names << row["名称"];
  return names;
}

}  // namespace members
