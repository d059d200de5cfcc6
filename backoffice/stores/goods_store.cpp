/*
 * Reads and writes the goods table 商品: the filtered list, adding, modifying and deleting a row,
 * the stored picture and the category values. Each write runs once inside a transaction in a
 * *_once helper. The public function then hands that outcome to db::resolve_unknown or
 * db::settled, along with a row check (row_inserted, row_holds or row_gone), so a write whose
 * answer was lost can be read back. column_values and modified_columns list the same eleven
 * columns in the same order.
 */
#include "backoffice/stores/goods_store.h"

#include "core/database/row_witness.h"

namespace goods {

namespace {

// The columns the list selects, in the order its rows carry them; goods_list_sql adds an empty 图片
// after them.
const QString kListedColumns = "id,名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码";

// 1 when a row has the column's value, 0 when none, nullopt when the read failed.
std::optional<bool> taken(db::Connection& conn, const QString& column, const QString& value) {
  // The column name is pasted into the statement, and the callers here pass only fixed names; the
  // value itself is bound. limit 1 is enough because only whether a row exists matters.
  const auto rows = conn.query("select id from 商品 where `" + column + "`=? limit 1", {value});
  if (!rows) return std::nullopt;
  return !rows->empty();
}

db::Values column_values(const GoodsValues& v) {
  // Holds every inserted value except 数量. add_goods_once puts the quantity at index 2 so the order
  // matches 名称,价格,数量,拼音,….
  return {v.name, v.price, v.initials, v.unit, v.supplier, v.phone, v.type, v.alarm, v.points, v.state, v.code};
}

// What a modify writes, besides a stock change.
db::ColumnValues modified_columns(const GoodsValues& v) {
  return {{"名称", v.name},    {"价格", v.price},     {"拼音", v.initials},     {"单位", v.unit},
          {"提供商姓名", v.supplier}, {"提供商电话", v.phone}, {"商品类型", v.type}, {"库存报警", v.alarm},
          {"积分", v.points},  {"状态", v.state},     {"商品编码", v.code}};
}

// Runs one add inside one transaction. The name check, the code check, the insert and the picture
// update happen in that order, and commit together. A taken name or code returns before anything
// is written, with id 0.
AddOutcome add_goods_once(db::Connection& conn, const GoodsValues& values, const QByteArray& picture) {
  AddOutcome out;
  db::Transaction t(conn);
  // Each failing step reports through this: the result comes from db::failure, and the text is the
  // connection's last error.
  const auto fail = [&] {
    out.result = db::failure<AddResult>(conn);
    out.error = conn.last_error();
    return out;
  };
  if (!t.ok()) return fail();
  const std::optional<bool> name_taken = taken(conn, "名称", values.name);
  if (!name_taken) return fail();
  if (*name_taken) return {AddResult::NameTaken, 0, {}};
  const std::optional<bool> code_taken = taken(conn, "商品编码", values.code);
  if (!code_taken) return fail();
  if (*code_taken) return {AddResult::CodeTaken, 0, {}};
  db::Values insert = column_values(values);
  // Worked example: column_values gives [name, price, initials, unit, …]. Inserting at begin()+2
  // gives [name, price, quantity, initials, …], matching the twelve placeholders. Only the
  // quantity is trimmed.
  insert.insert(insert.begin() + 2, values.quantity.trimmed());
  if (!conn.run("insert into 商品 (名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码) "
                "values (?,?,?,?,?,?,?,?,?,?,?,?)",
                insert))
    return fail();
  // The id is kept before the commit so add_goods can find the row by it if the commit goes
  // unanswered.
  out.id = static_cast<std::int64_t>(conn.insert_id());
  // The picture is written as bytes in a second statement keyed on the new id. Any outcome but
  // Done fails the whole add.
  if (conn.run_guarded("update 商品 set 图片=? where id=?", {db::Value::bytes(picture), db::Value::integer(out.id)}) !=
      db::Outcome::Done)
    return fail();
  if (!t.commit()) return fail();
  out.result = AddResult::Added;
  return out;
}

// `*unreadable` tells whether the row held the new values before: a lost answer of a stock
// change cannot be read back from it then.
db::Outcome modify_goods_once(db::Connection& conn, std::int64_t id, const GoodsValues& values,
                              const std::optional<QString>& stock_change, bool* unreadable) {
  db::Transaction t(conn);
  if (!t.ok()) return conn.failure();
  // Only a stock change needs the row locked and compared first. Without one, the update alone is
  // replayable and can be checked afterwards.
  if (stock_change) {
    // One locking read: whether the row is there, and whether it holds the new values already.
    db::Values held;
    // holds_condition fills held with the compared values. The id is appended after them to match
    // the placeholder order of "where id=?".
    const QString same = db::holds_condition(modified_columns(values), held);
    held.push_back(db::Value::integer(id));
    const auto row = conn.query("select " + same + " as same from 商品 where id=? for update", held);
    if (!row) return conn.failure();
    // No row with this id: Refused, and nothing is written.
    if (row->empty()) return db::Outcome::Refused;
    *unreadable = row->first("same") == "1";
  }
  db::Values bound;
  // set_list fills bound in column order. The stock change and the id are appended after it, in
  // the order of their placeholders.
  QString sql = "update 商品 set " + db::set_list(modified_columns(values), bound);
  if (stock_change) {
    // The stock change is relative: with 数量 at 10 and a change of "5" the row reads 15. A replay
    // would add 5 again, so the row cannot show whether it was applied.
    sql += ",数量=数量+?";
    bound.push_back(*stock_change);
  }
  sql += " where id=?";
  bound.push_back(db::Value::integer(id));
  // Any outcome but Done is returned as is, before the commit.
  if (const db::Outcome o = conn.run_guarded(sql, bound); o != db::Outcome::Done) return o;
  return t.commit() ? db::Outcome::Done : conn.failure();
}

}  // namespace

// With tail "order by 数量 asc" this gives "select id,…,商品编码,'' as 图片 from 商品 order by 数量 asc". An
// empty tail gives no trailing space.
QString goods_list_sql(const QString& tail) {
  QString sql = "select " + kListedColumns + ",'' as 图片 from 商品";
  if (!tail.isEmpty()) sql += " " + tail;
  return sql;
}

// Each listing picks a tail, and the typed text is always bound, never pasted. All, and any value
// outside the cases, falls through to the unfiltered query below.
std::optional<db::TextTable> read_goods_list(db::Connection& conn, const GoodsFilter& filter, const QStringList& columns) {
  switch (filter.listing) {
    case GoodsListing::All: break;
    case GoodsListing::OfType: return conn.query_table(goods_list_sql("where 商品类型=?"), {filter.text}, columns);
    case GoodsListing::Initials:
      // The text is wrapped in % on both sides, so "ab" matches initials that contain "ab"
      // anywhere.
      return conn.query_table(goods_list_sql("where 拼音 like ?"), {db::Value::like("%", filter.text, "%")}, columns);
    case GoodsListing::StockAscending: return conn.query_table(goods_list_sql("order by 数量 asc"), {}, columns);
    case GoodsListing::StockDescending: return conn.query_table(goods_list_sql("order by 数量 desc"), {}, columns);
    case GoodsListing::LowStock:
      return conn.query_table(goods_list_sql("where 数量 < ? order by 数量 asc"), {kLowStockThreshold}, columns);
  }
  return conn.query_table(goods_list_sql(), {}, columns);
}

AddOutcome add_goods(db::Connection& conn, const GoodsValues& values, const QByteArray& picture) {
  AddOutcome out = add_goods_once(conn, values, picture);
  // Only an Unknown result is read back. Added, NameTaken, CodeTaken and Failed are final as they
  // stand.
  if (out.result != AddResult::Unknown) return out;
  // The row is looked for by the id taken before the commit, and by the name that was inserted.
  switch (db::resolve_unknown(conn, db::row_inserted("商品", static_cast<std::uint64_t>(out.id), "`名称`=?", {values.name}))) {
    case db::Outcome::Done: return {AddResult::Added, out.id, {}};
    case db::Outcome::Unknown: break;
    case db::Outcome::Failed:
    // A read back that finds the write not applied, or that is refused, turns Unknown into Failed.
    // A read back that also gets no answer leaves it Unknown.
    case db::Outcome::Refused: out.result = AddResult::Failed; break;
  }
  // The error is read again so it describes the latest failure, including one from the read back.
  out.error = conn.last_error();
  return out;
}

db::Outcome modify_goods(db::Connection& conn, std::int64_t id, const GoodsValues& values,
                         const std::optional<QString>& stock_change) {
  // Set only when a stock change was asked for and the locked row already held the new values.
  bool unreadable = false;
  const db::Outcome o = modify_goods_once(conn, id, values, stock_change, &unreadable);
  // Nothing to read back: told at once, without waiting for the server.
  if (unreadable) return o;
  // Otherwise the outcome is settled against the eleven modified columns; the stock is not part of
  // that check.
  return db::settled(conn, o, db::row_holds("商品", "id", id, modified_columns(values)));
}

db::Outcome delete_goods(db::Connection& conn, std::int64_t id) {
  // The delete is settled by whether a row with this id is still there.
  return db::settled(conn, conn.run_guarded("delete from 商品 where id=?", {db::Value::integer(id)}),
                     db::row_gone("商品", "id", id));
}

std::optional<QByteArray> read_goods_picture(db::Connection& conn, std::int64_t id) {
  // The bytes travel as hex text and are turned back with fromHex. An empty picture gives an empty
  // array, not nullopt.
  const auto rows = conn.query("select hex(图片) as 图片 from 商品 where id=?", {db::Value::integer(id)});
  if (!rows || rows->empty()) return std::nullopt;
  return QByteArray::fromHex(rows->first("图片").toLatin1());
}

std::optional<QStringList> category_values(db::Connection& conn, const QString& kind) {
  // order by id gives the values in the order they were made.
  const auto rows = conn.query("select 名称 from 分类 where 类型=? order by id", {kind});
  if (!rows) return std::nullopt;
  QStringList names;
  for (const db::Row& row : rows->rows) names << row["名称"];
  return names;
}

}  // namespace goods
