#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "backoffice/stores/goods_input.h"
#include "core/database/db.h"

// The goods catalogue's reads and writes (table 商品), one function per action, no widgets.
namespace goods {

// The goods list's statement with this tail ("", "where …", "order by …"): every column the
// list shows, the picture as an empty text, so listing thousands of goods never carries their
// pictures over the wire.
QString goods_list_sql(const QString& tail = {});

// Which goods the list shows, in which order.
enum class GoodsListing {
  All,              // as stored
  OfType,           // of the goods type `text` (商品类型)
  Initials,         // whose initials (拼音) contain the typed `text`
  StockAscending,   // every goods, fewest in stock first
  StockDescending,  // every goods, most in stock first
  LowStock,         // below kLowStockThreshold in stock, fewest first
};
struct GoodsFilter {
  GoodsListing listing = GoodsListing::All;
  QString text;
};
// The goods list's rows in the named columns (of goods_list_sql's); nullopt when the read failed.
std::optional<db::TextTable> read_goods_list(db::Connection& conn, const GoodsFilter& filter, const QStringList& columns);

// Unknown: the connection died after the COMMIT was sent and reading the row back failed too.
enum class AddResult { Added, NameTaken, CodeTaken, Failed, Unknown };
struct AddOutcome {
  AddResult result = AddResult::Failed;
  std::int64_t id = 0;
  QString error;
};

// Inserts the goods and stores the picture under the new row's id in one transaction: either
// both are stored or nothing is. A name or code already in use is refused. Each write here whose
// answer was lost is read back before it is told (the row by its id).
AddOutcome add_goods(db::Connection& conn, const GoodsValues& values, const QByteArray& picture);

// Rewrites the goods of this id (the picture stays). The stock is only changed when
// `stock_change` is given, and then relatively. Refused when the row is gone. A lost answer
// stays Unknown when the row held the new values already and only the stock was to change:
// the row cannot show whether a relative change was made.
db::Outcome modify_goods(db::Connection& conn, std::int64_t id, const GoodsValues& values,
                         const std::optional<QString>& stock_change);

// Refused when no row has this id (another terminal deleted it first).
db::Outcome delete_goods(db::Connection& conn, std::int64_t id);

// The stored picture bytes (empty when none); nullopt when the read failed or the row is gone.
std::optional<QByteArray> read_goods_picture(db::Connection& conn, std::int64_t id);

// The values of 分类 of this kind ("商品类型", "商品单位") in the order they were made.
std::optional<QStringList> category_values(db::Connection& conn, const QString& kind);

}  // namespace goods
