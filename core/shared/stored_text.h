#pragma once
#include <QString>

#include <initializer_list>

// Typed text checked against the gbk column it goes into, before anything is sent: the server
// would refuse it in its own words (or, in a comparison, with a collation error). One check and
// one message form for every box whose text is stored or searched.

// A box's text and what its column holds: VARCHAR(n) counts characters; a TEXT column is
// limited in bytes (a GBK character of two bytes counts 2). 0 means no limit of that kind.
struct TextBox {
  QString caption;  // the box as the form names it: "姓名"
  QString text;
  int max_characters = 0;
  int max_bytes = 0;
};

// The characters of the text a gbk column cannot hold, each once, in the order they come.
QString unstorable_characters(const QString& text);

// Why the box's text cannot be stored, empty when it can:
// "姓名含有不能保存的字符：😀" or "姓名的内容太长，最多50个字符".
QString text_refusal(const TextBox& box);
// The refusal of the first box that has one, empty when every box fits.
QString text_refusal(std::initializer_list<TextBox> boxes);
// Why a search for this text cannot find anything, empty when it can:
// "查询内容含有数据库中不可能有的字符：😀".
QString search_refusal(const QString& caption, const QString& text);

// The message forms, for a check that counts its own way (a column's limits read from the server).
QString unstorable_message(const QString& caption, const QString& text);
QString too_long_message(const QString& caption, qint64 max_characters);
