/*
 * Adds, modifies and deletes rows of the lookup tables 分类 and 锅底, and reads them for the settings
 * lists. The public functions first refuse empty, unpriced or unstorable input without touching
 * the server. They then share three helpers: add_unique checks and inserts under one transaction,
 * while modify_row and delete_row each run one guarded statement. Every helper passes its result,
 * along with a row check, to db::settled, so an unanswered write is read back before it is
 * reported.
 */
#include "backoffice/stores/lookup_values.h"

#include "backoffice/stores/settings_values.h"
#include "core/database/db.h"
#include "core/database/row_witness.h"
#include "frontdesk/stores/order_reads.h"
#include "money.h"
#include "stored_text.h"

namespace {

// Adds a row of `table` whose `name_column` is `name` unless one exists; the check and the insert
// are one transaction. `table` and the columns are ours.
LookupChange add_unique_once(db::Connection& c, const QString& table, const QString& name_column, const QString& name,
                             const QString& other_column, const QString& other, std::uint64_t* row) {
  db::Transaction t(c);
  if (!t.ok()) return db::failure<LookupChange>(c);
  // for update locks any matching row inside the transaction between the check and the insert. The
  // name is looked for across the whole table, whatever its other column holds.
  const auto found = c.query("select id from `" + table + "` where `" + name_column + "`=? for update", {name});
  if (!found) return db::failure<LookupChange>(c);
  // Returns before inserting, and without a commit.
  if (!found->empty()) return LookupChange::NameTaken;
  if (!c.run("insert into `" + table + "` set `" + name_column + "`=?,`" + other_column + "`=?", {name, other}))
    return db::failure<LookupChange>(c);
  *row = c.insert_id();
  // The row id is already stored in *row before the commit, so a lost commit can be checked by it.
  return t.commit() ? LookupChange::Done : db::failure<LookupChange>(c);
}

LookupChange add_unique(db::Connection& c, const QString& table, const QString& name_column, const QString& name,
                        const QString& other_column, const QString& other) {
  std::uint64_t row = 0;
  const LookupChange change = add_unique_once(c, table, name_column, name, other_column, other, &row);
  // row stays 0 when the insert never ran. The check looks for that id together with the name.
  return db::settled(c, change, db::row_inserted(table, row, "`" + name_column + "`=?", {name}));
}

// Gives row `id` of `table` these values.
LookupChange modify_row(db::Connection& c, const QString& table, std::int64_t id, const db::ColumnValues& columns) {
  db::Values values;
  const QString sql = "update `" + table + "` set " + db::set_list(columns, values);
  values.push_back(db::Value::integer(id));
  const db::Outcome o = c.run_guarded(sql + " where id=?", values, 1);
  // Refused is reported as Failed, without a read back.
  if (o == db::Outcome::Refused) return LookupChange::Failed;
  // A Done run still passes through settled, along with the new column values.
  return db::settled(c, o == db::Outcome::Done ? LookupChange::Done : db::failure<LookupChange>(c),
                     db::row_holds(table, "id", id, columns));
}

LookupChange delete_row(db::Connection& c, const QString& table, std::int64_t id) {
  const db::Outcome o = c.run_guarded("delete from `" + table + "` where id=?", {db::Value::integer(id)}, 1);
  if (o == db::Outcome::Refused) return LookupChange::Failed;
  return db::settled(c, o == db::Outcome::Done ? LookupChange::Done : db::failure<LookupChange>(c),
                     db::row_gone(table, "id", id));
}

}  // namespace

// 分类 and 锅底 hold their texts in VARCHAR(50).
QString category_text_refusal(const QString& name, const QString& category_class) {
  return text_refusal({{"分类名称", name, 50}, {"分类类型", category_class, 50}});
}

QString hotpot_text_refusal(const QString& name, const QString& price) {
  return text_refusal({{"锅底名称", name, 50}, {"锅底价格", price, 50}});
}

LookupChange add_category_value(db::Connection& c, const QString& name, const QString& category_class) {
  if (name.isEmpty()) return LookupChange::EmptyName;
  if (category_class.isEmpty()) return LookupChange::EmptyClass;
  if (!category_text_refusal(name, category_class).isEmpty()) return LookupChange::Unstorable;
  return add_unique(c, "分类", "名称", name, "类型", category_class);
}

LookupChange modify_category_value(db::Connection& c, std::int64_t id, const QString& name,
                                   const QString& category_class) {
  if (!category_text_refusal(name, category_class).isEmpty()) return LookupChange::Unstorable;
  return modify_row(c, "分类", id, {{"名称", name}, {"类型", category_class}});
}

LookupChange delete_category_value(db::Connection& c, std::int64_t id) {
  return delete_row(c, "分类", id);
}

namespace {

LookupChange check_hotpot_price(const QString& price) {
  if (price.isEmpty()) return LookupChange::EmptyPrice;
  // Done here only means the price parses as an amount through typed_amount; a price that does not
  // parse gives BadPrice.
  return typed_amount(price) ? LookupChange::Done : LookupChange::BadPrice;
}

}  // namespace

LookupChange add_hotpot_base(db::Connection& c, const QString& name, const QString& price) {
  if (name.isEmpty()) return LookupChange::EmptyName;
  if (const LookupChange refused = check_hotpot_price(price); refused != LookupChange::Done) return refused;
  if (!hotpot_text_refusal(name, price).isEmpty()) return LookupChange::Unstorable;
  // In 锅底 the name column has the same name as the table.
  return add_unique(c, "锅底", "锅底", name, "价格", price);
}

LookupChange modify_hotpot_base(db::Connection& c, std::int64_t id, const QString& name, const QString& price) {
  if (const LookupChange refused = check_hotpot_price(price); refused != LookupChange::Done) return refused;
  if (!hotpot_text_refusal(name, price).isEmpty()) return LookupChange::Unstorable;
  return modify_row(c, "锅底", id, {{"锅底", name}, {"价格", price}});
}

LookupChange delete_hotpot_base(db::Connection& c, std::int64_t id) {
  return delete_row(c, "锅底", id);
}

std::optional<bool> any_table_open(db::Connection& c) {
  // Only tables in the state 超时了 or 使用中 count; any count above 0 gives true.
  const auto open = c.query("select count(*) as n from `桌台` where `状态` in ('超时了','使用中')");
  if (!open) return std::nullopt;
  return open->first("n").toLongLong() > 0;
}

std::optional<QStringList> read_category_classes(db::Connection& connection) {
  const auto rows = connection.query_texts("select 类 from 大类", {}, {"类"});
  if (!rows) return std::nullopt;
  QStringList classes;
  // The query selects only 类, so each row's first cell is the class.
  for (const QStringList& row : *rows) classes << row.front();
  return classes;
}

std::optional<db::TextTable> read_category_value_list(db::Connection& connection, const QString& category_class) {
  return connection.query_table("select id,名称,类型 from 分类 where 类型=?", {category_class}, {"id", "名称", "类型"});
}

std::optional<db::TextTable> read_hotpot_base_list(db::Connection& connection) {
  const auto bases = read_hotpot_bases(connection);
  if (!bases) return std::nullopt;
  // Three columns, filled cell by cell in the order id, name, price for each base.
  db::TextTable table(3);
  for (const HotpotBase& base : *bases) {
    table.append(base.id);
    table.append(base.name);
    table.append(base.price);
  }
  return table;
}
