#include "backoffice/stores/lookup_values.h"

#include "backoffice/stores/settings_values.h"
#include "core/database/db.h"
#include "money.h"

namespace {

// Adds a row unless the name exists; the check and the insert are one transaction.
LookupChange add_unique(db::Connection& c, const QString& exists_sql, const QString& name, const QString& insert_sql,
                        const db::Values& insert_values) {
  db::Transaction t(c);
  if (!t.ok()) return LookupChange::Failed;
  const auto found = c.query(exists_sql, {name});
  if (!found) return LookupChange::Failed;
  if (!found->empty()) return LookupChange::NameTaken;
  if (!c.run(insert_sql, insert_values)) return LookupChange::Failed;
  return t.commit() ? LookupChange::Done : LookupChange::Failed;
}

LookupChange guarded(db::Connection& c, const QString& sql, const db::Values& values) {
  return c.run_guarded(sql, values, 1) == db::Outcome::Done ? LookupChange::Done : LookupChange::Failed;
}

}  // namespace

LookupChange add_category_value(db::Connection& c, const QString& name, const QString& category_class) {
  if (name.isEmpty()) return LookupChange::EmptyName;
  if (category_class.isEmpty()) return LookupChange::EmptyClass;
  return add_unique(c, "select id from 分类 where 名称=? for update", name, "insert into 分类 set `名称`=?,`类型`=?",
                    {name, category_class});
}

LookupChange modify_category_value(db::Connection& c, std::int64_t id, const QString& name,
                                   const QString& category_class) {
  return guarded(c, "update 分类 set `名称`=?,`类型`=? where id=?", {name, category_class, db::Value::integer(id)});
}

LookupChange delete_category_value(db::Connection& c, std::int64_t id) {
  return guarded(c, "delete from 分类 where id=?", {db::Value::integer(id)});
}

namespace {

LookupChange check_hotpot_price(const QString& price) {
  if (price.isEmpty()) return LookupChange::EmptyPrice;
  return typed_amount(price) ? LookupChange::Done : LookupChange::BadPrice;
}

}  // namespace

LookupChange add_hotpot_base(db::Connection& c, const QString& name, const QString& price) {
  if (name.isEmpty()) return LookupChange::EmptyName;
  if (const LookupChange refused = check_hotpot_price(price); refused != LookupChange::Done) return refused;
  return add_unique(c, "select id from 锅底 where 锅底=? for update", name, "insert into 锅底 set `锅底`=?,`价格`=?",
                    {name, price});
}

LookupChange modify_hotpot_base(db::Connection& c, std::int64_t id, const QString& name, const QString& price) {
  if (const LookupChange refused = check_hotpot_price(price); refused != LookupChange::Done) return refused;
  return guarded(c, "update 锅底 set `锅底`=?,`价格`=? where id=?", {name, price, db::Value::integer(id)});
}

LookupChange delete_hotpot_base(db::Connection& c, std::int64_t id) {
  return guarded(c, "delete from 锅底 where id=?", {db::Value::integer(id)});
}

std::optional<bool> any_table_open(db::Connection& c) {
  const auto open = c.query("select count(*) as n from `桌台` where `状态` in ('超时了','使用中')");
  if (!open) return std::nullopt;
  return open->first("n").toLongLong() > 0;
}
