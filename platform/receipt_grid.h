#pragma once
#include <QString>
#include <QStringList>

// The receipt roll's text grid: 32 fixed columns, where a column is one GBK byte, so an ASCII
// character takes one column and a Chinese character (or a full-width sign) takes two.
namespace receipt_grid {

constexpr int kColumns = 32;

// Columns taken by one character (a code point).
int columns_of(char32_t code_point);
// Columns taken by a text.
int columns_of(const QString& text);

// The rows of the roll for a text: its lines (ended by CR LF, LF or CR) cut into rows of at
// most kColumns columns; a character that would straddle the right edge starts the next row.
// An empty text or an empty line gives one empty row.
QStringList layout(const QString& text);

}  // namespace receipt_grid
