#pragma once
#include <QString>

#include <optional>

// The goods form's checks and texts, without widgets.
namespace goods {

inline constexpr qsizetype kPictureLimitBytes = 30 * 1024;
inline constexpr int kLowStockThreshold = 10;

// The texts of the goods form, as the columns of 商品 take them.
struct GoodsValues {
  QString name;
  QString price;
  QString quantity;
  QString initials;
  QString unit;
  QString supplier;
  QString phone;
  QString type;
  QString alarm;
  QString points;
  QString state;  // "0" sold at the tables, "1" exchanged for points, "-1" neither
  QString code;
};

// Where the user is sent back to after a refusal.
enum class FormField { None, Name, Price, Quantity, Points };

struct Refusal {
  QString message;
  FormField focus = FormField::None;
};

// Why an add is refused, in the order the form is checked; nullopt when it may go ahead.
std::optional<Refusal> check_goods_to_add(const GoodsValues& values, qsizetype picture_bytes);
// The same for a modify; the quantity is checked only when the user changed it.
std::optional<Refusal> check_goods_to_modify(const GoodsValues& values, qsizetype picture_bytes, bool quantity_changed);

// "图片尺寸过大【30.01】不得超过[30]kb": the size in kilobytes rounded up to two decimals, so a
// refused picture never reads as 30.00.
QString picture_too_large_text(qsizetype picture_bytes);

// A price as the box shows it after the user leaves it: "%.2f" of an amount; what is no amount
// stays as typed, so that the save refuses it instead of storing 0.00.
QString price_text(const QString& typed);

// 数量 as a whole number from 0; a price as an amount of money (blanks around it aside).
bool is_stock_quantity(const QString& text);
bool is_price(const QString& text);

// What a modify adds to the stored stock: the typed quantity less the one shown when the row was
// picked; nullopt when the box was not changed, so orders taken meanwhile are kept.
std::optional<QString> quantity_change(const QString& shown, const QString& typed);

// "共有商品数量【 n 】个" after listing all goods or sorting, "找到商品数量【 n 】个" after a filter.
QString goods_count_text(int count, bool filtered);

}  // namespace goods
