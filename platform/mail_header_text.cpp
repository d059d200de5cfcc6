// Header texts of a mail: pure text work, shared by the program and the devices module.
#include "smtp_client.h"

QByteArray encode_header_text(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  bool plain = !utf8.contains("=?");
  for (char ch : utf8)
    if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) plain = false;
  if (plain) return utf8;
  // Each encoded word stays within 75 characters: at most 45 bytes, cut between characters.
  QByteArray out;
  qsizetype start = 0;
  while (start < utf8.size()) {
    qsizetype end = qMin(start + 45, utf8.size());
    while (end < utf8.size() && end > start && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    if (!out.isEmpty()) out += ' ';
    out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
    start = end;
  }
  return out;
}

QByteArray attachment_disposition(const QString& file_name) {
  return "attachment; filename*=UTF-8''" + file_name.toUtf8().toPercentEncoding() + "; filename=\"" +
         encode_header_text(file_name) + "\"";
}
