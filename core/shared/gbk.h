#pragma once
#include <QByteArray>
#include <QString>

// GBK (code page 936) at the byte boundaries: INI files, service scripts,
// raw printer text and byte-counted lengths. Everything else is UTF-8/QString.
namespace gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// True when the bytes are a complete, valid GBK text.
bool is_valid(const QByteArray& bytes);
// True when every character of the text has a form in the server's gbk (a gbk column can store
// it as it is).
bool holds(const QString& text);
// Length of the text in GBK bytes (a Chinese character counts 2).
int byte_length(const QString& text);
}  // namespace gbk
