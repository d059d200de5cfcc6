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
  char* inPtr = const_cast<char*>(in.constData());
  size_t inLeft = static_cast<size_t>(in.size());
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      if (ok) *ok = false;
      out.append(replacement);
      // Skip one byte of input (for UTF-8 input, the whole character).
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*inPtr);
        skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (skip > inLeft) skip = inLeft;
      }
      inPtr += skip;
      inLeft -= skip;
    }
  }
  char* outPtr = buf.data();
  size_t outLeft = buf.size();
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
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

bool holds(const QString& text) { return decode(encode(text)) == text; }

}  // namespace gbk
