#include "receipt_grid.h"

#include <QRegularExpression>

namespace receipt_grid {

// GBK (code page 936) writes ASCII and the euro sign in one byte and every other character it
// has in two; a character it lacks is drawn as a wide glyph, so it takes two columns as well.
int columns_of(char32_t code_point) { return code_point < 0x80 || code_point == 0x20AC ? 1 : 2; }

int columns_of(const QString& text) {
  int n = 0;
  for (char32_t c : text.toUcs4()) n += columns_of(c);
  return n;
}

QStringList layout(const QString& text) {
  static const QRegularExpression kLineEnd("\r\n|\n|\r");
  QStringList rows;
  for (const QString& line : text.split(kLineEnd)) {
    QString row;
    int used = 0;
    for (char32_t c : line.toUcs4()) {
      const int width = columns_of(c);
      if (used + width > kColumns) {
        rows << row;
        row.clear();
        used = 0;
      }
      row += QString::fromUcs4(&c, 1);
      used += width;
    }
    rows << row;
  }
  return rows;
}

}  // namespace receipt_grid
