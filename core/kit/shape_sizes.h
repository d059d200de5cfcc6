#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStringView>

#include <optional>

// Laying out a text is most of a refill's cost, and a list's texts repeat their shape (ids,
// amounts, row numbers, names numbered alike): where every digit of a font is as wide as any
// other, a text is as wide as the same text with its digits made 0, and each shape is measured once.
class ShapeSizes {
 public:
  template <typename Measure>
  QSize size(const QFont& font, QStringView text, Measure&& measure) {
    // The measured shapes kept for the next refills of a list.
    constexpr qsizetype kMeasuredShapes = 4096;
    if (font_ != font || sizes_.size() > kMeasuredShapes) {
      font_ = font;
      sizes_.clear();
      // Advances have fractions, which whole-pixel widths of single digits would hide.
      const QFontMetricsF exact(font);
      const qreal zero = exact.horizontalAdvance(QChar(u'0'));
      even_digits_ = true;
      for (char16_t digit = u'1'; digit <= u'9' && even_digits_; ++digit)
        even_digits_ = exact.horizontalAdvance(QChar(digit)) == zero;
    }
    // The shape is written into a kept buffer: a list's refill looks up hundreds of known shapes.
    shape_.resize(text.size());
    QChar* out = shape_.data();
    for (const QChar c : text) *out++ = even_digits_ && c >= u'1' && c <= u'9' ? QChar(u'0') : c;
    auto it = sizes_.constFind(shape_);
    if (it == sizes_.constEnd()) it = sizes_.insert(shape_, measure(QString(shape_)));
    return it.value();
  }

 private:
  std::optional<QFont> font_;  // the font the sizes were measured in
  bool even_digits_ = false;
  QHash<QString, QSize> sizes_;  // by shape
  QString shape_;
};
