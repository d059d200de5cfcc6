#include "pinyin.h"

#include <QByteArray>
#include <QHash>

#include "gbk.h"

namespace {

#include "pinyin_table.inc"

static_assert(sizeof(kPinyinInitials) == kPinyinRows * kPinyinCells + 1);

// The table is laid out by GB2312 code; decoding all lettered cells in one pass gives the
// same letters keyed by character, so a lookup needs no codec call.
QHash<char16_t, char> make_initials_by_character() {
  QByteArray codes;
  QByteArray letters;
  for (int row = 0; row < kPinyinRows; ++row) {
    for (int cell = 0; cell < kPinyinCells; ++cell) {
      const char letter = kPinyinInitials[row * kPinyinCells + cell];
      if (letter < 'A' || letter > 'Z') continue;
      codes.append(static_cast<char>(kPinyinFirstLead + row));
      codes.append(static_cast<char>(0xA1 + cell));
      letters.append(letter);
    }
  }
  const QString characters = gbk::decode(codes);
  QHash<char16_t, char> initials;
  // Every lettered cell is one BMP character; a codec that disagreed would shift the pairs.
  if (characters.size() != letters.size()) return initials;
  initials.reserve(letters.size());
  for (qsizetype i = 0; i < letters.size(); ++i) initials.insert(characters[i].unicode(), letters[i]);
  return initials;
}

}  // namespace

char pinyin_initial(QChar character) {
  static const QHash<char16_t, char> initials = make_initials_by_character();
  return initials.value(character.unicode(), 0);
}

QString get_pinyin_initials(const QString& text) {
  QString result;
  result.reserve(text.size());
  // Surrogate halves are never in the table, so a character beyond the BMP passes through whole.
  for (const QChar character : text) {
    const char16_t code = character.unicode();
    if (code < 0x80) {
      result.append(code >= 'a' && code <= 'z' ? QChar(code - 'a' + 'A') : character);
    } else if (const char letter = pinyin_initial(character)) {
      result.append(QLatin1Char(letter));
    } else {
      result.append(character);
    }
  }
  return result;
}
