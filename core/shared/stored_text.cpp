#include "stored_text.h"

#include <QSet>

#include "gbk.h"

namespace {

// A name of 10 kB made of one character is named by that character once; a long list of
// different ones is cut, so the message stays readable.
constexpr int kNamedCharacters = 10;

// One character as text (fromUcs4 would take a leading U+FEFF for a byte-order mark and drop it).
QString character(char32_t c) {
  if (c <= 0xFFFF) return QString(QChar(static_cast<char16_t>(c)));
  const QChar pair[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
  return QString(pair, 2);
}

}  // namespace

QString unstorable_characters(const QString& text) {
  if (gbk::holds(text)) return {};
  QString found;
  QSet<char32_t> seen;
  int named = 0;
  for (const char32_t c : text.toUcs4()) {
    const QString one = character(c);
    if (seen.contains(c) || gbk::holds(one)) continue;
    seen.insert(c);
    if (++named > kNamedCharacters) return found + "…";
    found += one;
  }
  return found;
}

QString unstorable_message(const QString& caption, const QString& text) {
  return caption + "含有不能保存的字符：" + unstorable_characters(text);
}

QString too_long_message(const QString& caption, qint64 max_characters) {
  return caption + "的内容太长，最多" + QString::number(max_characters) + "个字符";
}

QString text_refusal(const TextBox& box) {
  if (!gbk::holds(box.text)) return unstorable_message(box.caption, box.text);
  // Text GBK holds has no surrogate pairs: its QString length is its count of characters.
  if (box.max_characters > 0 && box.text.size() > box.max_characters)
    return too_long_message(box.caption, box.max_characters);
  if (box.max_bytes > 0 && gbk::byte_length(box.text) > box.max_bytes)
    return box.caption + "的内容太长，最多" + QString::number(box.max_bytes) + "个字节（一个汉字算两个）";
  return {};
}

QString text_refusal(std::initializer_list<TextBox> boxes) {
  for (const TextBox& box : boxes)
    if (QString refusal = text_refusal(box); !refusal.isEmpty()) return refusal;
  return {};
}

QString search_refusal(const QString& caption, const QString& text) {
  if (gbk::holds(text)) return {};
  return caption + "含有数据库中不可能有的字符：" + unstorable_characters(text) + "，查不到任何记录";
}
