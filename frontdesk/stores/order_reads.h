#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/db.h"

// What the order window and the floor show of the menu and of a bill, read without locking (a
// display never waits for another terminal's transaction). nullopt when the read failed.

struct GoodsCategory {
  long long id = 0;  // 分类.id
  QString name;      // 名称
};
// The goods types (分类 of 类型 商品类型), by id.
std::optional<std::vector<GoodsCategory>> read_goods_categories(db::Connection& conn);

struct HotpotBase {
  QString id;     // 锅底.id
  QString name;   // 锅底
  QString price;  // 价格, as stored
};
// Every hot-pot base, by id.
std::optional<std::vector<HotpotBase>> read_hotpot_bases(db::Connection& conn);

// A bill's ordered lines in the columns of BillLines::cart (id, 名称, 数量, 单价, 商品编号, 锅底编号).
std::optional<std::vector<QStringList>> read_cart_lines(db::Connection& conn, const QString& serial);
// A bill's pending second-consumption lines in the columns of BillLines::pending (名称, 数量, 单价,
// 编号, 锅底编号).
std::optional<std::vector<QStringList>> read_pending_lines(db::Connection& conn, const QString& serial);
// A bill's ordered lines as the floor's drink list shows them: id, 名称, 单价, 数量.
std::optional<db::TextTable> read_drink_lines(db::Connection& conn, const QString& serial);
