#include "gbk.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {

// Converts with iconv; unconvertible input is replaced ("?" for GBK, U+FFFD for UTF-8)
// so a stray byte never truncates the rest of the text.
QByteArray convert(const char* to, const char* from, const QByteArray& in, const QByteArray& replacement,
                   bool* ok) {
  if (ok) *ok = true;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (ok) *ok = false;
    return {};
  }
  QByteArray out;
  std::vector<char> buf(4096);
  char* in_ptr = const_cast<char*>(in.constData());
  size_t in_left = static_cast<size_t>(in.size());
  while (in_left > 0) {
    char* out_ptr = buf.data();
    size_t out_left = buf.size();
    size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - out_left));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (ok) *ok = false;
      out.append(replacement);
      // Skip one byte of input (for UTF-8 input, the whole character).
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*in_ptr);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (skip > in_left) skip = in_left;
      }
      in_ptr += skip;
      in_left -= skip;
    }
  }
  char* out_ptr = buf.data();
  size_t out_left = buf.size();
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
  out.append(buf.data(), static_cast<qsizetype>(buf.size() - out_left));
  iconv_close(cd);
  return out;
}

}  // namespace

namespace gbk {

QByteArray encode(const QString& text) { return convert("GBK", "UTF-8", text.toUtf8(), "?", nullptr); }

QString decode(const QByteArray& bytes) {
  return QString::fromUtf8(convert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD", nullptr));
}

bool is_valid(const QByteArray& bytes) {
  bool ok = true;
  convert("UTF-8", "GBK", bytes, "", &ok);
  return ok;
}

int byte_length(const QString& text) { return static_cast<int>(encode(text).size()); }

// iconv's GBK is code page 936, which also gives the euro sign a byte (0x80); the server's gbk
// has no euro sign and refuses it. Otherwise the two hold the same characters.
bool holds(const QString& text) { return !text.contains(QChar(0x20AC)) && decode(encode(text)) == text; }

}  // namespace gbk
