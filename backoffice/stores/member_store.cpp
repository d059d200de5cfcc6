#include "backoffice/stores/member_store.h"

#include "gbk.h"

namespace members {

namespace {

WriteOutcome failed(db::Connection& conn) { return {WriteResult::Failed, conn.last_error()}; }

// Looks for another holder of the number and keeps the rows (and the gap) locked until the
// transaction ends; `except` is a member allowed to hold it already.
std::optional<bool> number_held_locked(db::Connection& conn, const QString& number, std::int64_t except) {
  const auto rows = conn.query("select id from 会员 where 卡号=? and id<>? for update", {number, db::Value::integer(except)});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

}  // namespace

bool card_number_fits(const QString& number) { return gbk::byte_length(number) <= kMaxCardNumberBytes; }

std::optional<bool> card_number_taken(db::Connection& conn, const QString& number) {
  const auto rows = conn.query("select id from 会员 where 卡号=?", {number});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

WriteOutcome add_member(db::Connection& conn, const MemberValues& m, const QString& today) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  const auto held = number_held_locked(conn, m.card_number, 0);
  if (!held) return failed(conn);
  if (*held) return {WriteResult::NumberTaken, {}};
  if (!conn.run("insert into 会员 set `卡号`=?,`姓名`=?,`性别`=?,`手机`=?,`生日`=?,`身份证号`=?,"
                "`消费次数`=0,`消费积分`=0,`已兑积分`=0,`注册时间`=?,`会员类型`=?",
                {m.card_number, m.name, m.sex, m.mobile, m.birthday, m.id_number, today, m.member_type}))
    return failed(conn);
  const std::int64_t id = static_cast<std::int64_t>(conn.insert_id());
  if (!tx.commit()) return failed(conn);
  return {WriteResult::Done, {}, id};
}

WriteOutcome modify_member(db::Connection& conn, std::int64_t id, const MemberValues& m) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  const auto held = number_held_locked(conn, m.card_number, id);
  if (!held) return failed(conn);
  if (*held) return {WriteResult::NumberTaken, {}};
  switch (conn.run_guarded("update 会员 set `卡号`=?,`姓名`=?,`性别`=?,`手机`=?,`生日`=?,`身份证号`=?,`会员类型`=? "
                           "where id=?",
                           {m.card_number, m.name, m.sex, m.mobile, m.birthday, m.id_number, m.member_type,
                            db::Value::integer(id)})) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: return {WriteResult::Gone, {}};
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn);
  }
  if (!tx.commit()) return failed(conn);
  return {WriteResult::Done, {}, id};
}

WriteOutcome delete_member(db::Connection& conn, std::int64_t id) {
  switch (conn.run_guarded("delete from 会员 where id=?", {db::Value::integer(id)})) {
    case db::Outcome::Done: return {WriteResult::Done, {}, id};
    case db::Outcome::Refused: return {WriteResult::Gone, {}};
    case db::Outcome::Failed:
    case db::Outcome::Unknown: break;
  }
  return failed(conn);
}

WriteOutcome replace_member_card(db::Connection& conn, std::int64_t id, const QString& old_number,
                                 const QString& new_number) {
  db::Transaction tx(conn);
  if (!tx.ok()) return failed(conn);
  const auto held = number_held_locked(conn, new_number, 0);
  if (!held) return failed(conn);
  if (*held) return {WriteResult::NumberTaken, {}};
  switch (conn.run_guarded("update 会员 set 卡号=? where id=? and 卡号=?", {new_number, db::Value::integer(id), old_number})) {
    case db::Outcome::Done: break;
    case db::Outcome::Refused: return {WriteResult::Gone, {}};
    case db::Outcome::Failed:
    case db::Outcome::Unknown: return failed(conn);
  }
  if (!tx.commit()) return failed(conn);
  return {WriteResult::Done, {}, id};
}

std::optional<QStringList> member_type_names(db::Connection& conn) {
  const auto rows = conn.query("SELECT 名称 FROM `分类` WHERE `类型` = '会员类型'");
  if (!rows) return std::nullopt;
  QStringList names;
  for (const db::Row& row : rows->rows) names << row["名称"];
  return names;
}

}  // namespace members
