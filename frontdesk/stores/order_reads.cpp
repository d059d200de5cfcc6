/*
 * Reads the menu and a bill's lines for display, one query per function through the connection's
 * text helpers, returning nullopt when the query fails. Categories and hot-pot bases are copied
 * into their structs, while cart, pending and drink lines come back as the query's own text rows.
 */
#include "frontdesk/stores/order_reads.h"

std::optional<std::vector<GoodsCategory>> read_goods_categories(db::Connection& conn) {
  const auto rows = conn.query_texts("select id,名称 from 分类 where 类型='商品类型' order by id", {}, {"id", "名称"});
  if (!rows) return std::nullopt;
  std::vector<GoodsCategory> categories;
  categories.reserve(rows->size());
  // The id text becomes a number; text that is not a whole number gives 0.
  for (const QStringList& row : *rows) categories.push_back({row[0].toLongLong(), row[1]});
  return categories;
}

std::optional<std::vector<HotpotBase>> read_hotpot_bases(db::Connection& conn) {
  const auto rows = conn.query_texts("select id,锅底,价格 from 锅底 order by id", {}, {"id", "锅底", "价格"});
  if (!rows) return std::nullopt;
  std::vector<HotpotBase> bases;
  bases.reserve(rows->size());
  for (const QStringList& row : *rows) bases.push_back({row[0], row[1], row[2]});
  return bases;
}

std::optional<std::vector<QStringList>> read_cart_lines(db::Connection& conn, const QString& serial) {
  return conn.query_texts("select id,名称,数量,单价,商品编号,锅底编号 from 酒水账单 where 流水=? order by id", {serial},
                          {"id", "名称", "数量", "单价", "商品编号", "锅底编号"});
}

std::optional<std::vector<QStringList>> read_pending_lines(db::Connection& conn, const QString& serial) {
  // No order by here, so pending lines come in whatever order the server returns them.
  return conn.query_texts("select 名称,数量,单价,编号,锅底编号 from 二消表 where 自动编号=?", {serial},
                          {"名称", "数量", "单价", "编号", "锅底编号"});
}

std::optional<db::TextTable> read_drink_lines(db::Connection& conn, const QString& serial) {
  return conn.query_table("select id,名称,单价,数量 from `酒水账单` where 流水=?", {serial}, {"id", "名称", "单价", "数量"});
}
