/*
 * Checks the goods form's texts before an add or a modify and builds the texts the form shows.
 * Each check returns the first refusal it meets, with the field to send the user back to, or
 * nullopt when the values may be saved. An add checks the picture size, the name, the price, the
 * quantity, the points and then every text's length; a modify checks the points first and the
 * quantity only when it changed. Prices are read through typed_amount by both is_price and
 * price_text.
 */
#include "backoffice/stores/goods_input.h"

#include <QRegularExpression>

#include <cmath>

#include "money.h"
#include "stored_text.h"

namespace goods {

namespace {

const QString kPointsMissing = "您选择参加积分兑换商品；积分不能为空！";
const QString kPriceNotNumber = amount_refusal("商品价格");
const QString kQuantityNotWhole = "商品数量必须是不小于0的整数";

// Only goods exchanged for points need points: "0", "-5" or "abc" count as missing, since the
// value must read as a number above 0.
bool points_missing(const GoodsValues& v) {
  if (v.state != "1") return false;
  bool ok = false;
  const double points = v.points.trimmed().toDouble(&ok);
  return !ok || !(points > 0);
}

std::optional<Refusal> check_price(const GoodsValues& v) {
  if (v.price.isEmpty()) return Refusal{"请填写商品价格", FormField::Price};
  if (!is_price(v.price)) return Refusal{kPriceNotNumber, FormField::Price};
  return std::nullopt;
}

std::optional<Refusal> check_quantity(const GoodsValues& v) {
  if (v.quantity.isEmpty()) return Refusal{"请填写商品数量", FormField::Quantity};
  if (!is_stock_quantity(v.quantity)) return Refusal{kQuantityNotWhole, FormField::Quantity};
  return std::nullopt;
}

// Every text of the form against its column of 商品 (名称, 拼音 and the supplier's two are
// VARCHAR(255), the others VARCHAR(50)).
std::optional<Refusal> check_texts(const GoodsValues& v) {
  const QString refusal =
      text_refusal({{"商品名称", v.name, 255}, {"价格", v.price, 50}, {"拼音简写", v.initials, 255}, {"单位", v.unit, 50},
                    {"供应商", v.supplier, 255}, {"电话", v.phone, 255}, {"商品类型", v.type, 50},
                    {"库存报警", v.alarm, 50}, {"兑换积分", v.points, 50}, {"商品编码", v.code, 50}});
  if (refusal.isEmpty()) return std::nullopt;
  // Only a name that is too long sends the focus back to a field; any other text that is too long
  // leaves the focus where it is.
  return Refusal{refusal, refusal.startsWith("商品名称") ? FormField::Name : FormField::None};
}

}  // namespace

std::optional<Refusal> check_goods_to_add(const GoodsValues& v, qsizetype picture_bytes) {
  if (picture_bytes > kPictureLimitBytes) return Refusal{picture_too_large_text(picture_bytes)};
  if (v.name.isEmpty()) return Refusal{"请填写商品名称", FormField::Name};
  if (auto r = check_price(v)) return r;
  if (auto r = check_quantity(v)) return r;
  if (points_missing(v)) return Refusal{kPointsMissing, FormField::Points};
  return check_texts(v);
}

std::optional<Refusal> check_goods_to_modify(const GoodsValues& v, qsizetype picture_bytes, bool quantity_changed) {
  if (points_missing(v)) return Refusal{kPointsMissing, FormField::Points};
  if (picture_bytes > kPictureLimitBytes) return Refusal{picture_too_large_text(picture_bytes)};
  if (v.name.isEmpty()) return Refusal{"请填写商品名称", FormField::Name};
  if (auto r = check_price(v)) return r;
  if (quantity_changed)
    if (auto r = check_quantity(v)) return r;
  return check_texts(v);
}

QString picture_too_large_text(qsizetype picture_bytes) {
  // Rounds up to hundredths of a kilobyte: 30721 bytes gives 3072100 / 1024 = 3000.098, ceil 3001,
  // shown as 30.01.
  const double kilobytes = std::ceil(static_cast<double>(picture_bytes) * 100.0 / 1024.0) / 100.0;
  return "图片尺寸过大【" + QString::number(kilobytes, 'f', 2) + "】不得超过[30]kb";
}

QString price_text(const QString& typed) {
  const std::optional<Money> price = typed_amount(typed.trimmed());
  return price ? price->to_text() : typed;
}

bool is_stock_quantity(const QString& text) {
  // One to fifteen digits with blanks around them: "-1" and "1.5" are refused.
  static const QRegularExpression whole("^\\s*\\d{1,15}\\s*$");
  return whole.match(text).hasMatch();
}

bool is_price(const QString& text) { return typed_amount(text.trimmed()).has_value(); }

std::optional<QString> quantity_change(const QString& shown, const QString& typed) {
  if (typed == shown) return std::nullopt;
  // Shown "10", typed "7" gives "-3". The texts are compared untrimmed, so " 10" against "10" is a
  // change of "0".
  return QString::number(typed.trimmed().toDouble() - shown.trimmed().toDouble(), 'g', 15);
}

QString goods_count_text(int count, bool filtered) {
  return (filtered ? "找到商品数量【 " : "共有商品数量【 ") + QString::number(count) + " 】个";
}

}  // namespace goods
