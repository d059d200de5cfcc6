#include "ini_file.h"

#include <QFile>
#include <QSaveFile>

#include <optional>
#include <vector>

#include "gbk.h"

namespace {

struct Line {
  QByteArray raw;  // bytes of the line without its line end
  enum Kind { Other, Section, Entry } kind = Other;
  QString name;    // section name or key
  QString value;   // value of an entry
};

struct Document {
  std::vector<Line> lines;
  QByteArray eol = "\r\n";
  bool ends_with_eol = true;
};

QString trimmed(const QString& s) {
  int b = 0, e = static_cast<int>(s.size());
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.mid(b, e - b);
}

bool quoted(const QString& v) {
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// A text that one line of the file holds and that reads back the same through GBK.
bool fits_in_line(const QString& text) {
  return !text.contains('\r') && !text.contains('\n') && gbk::decode(gbk::encode(text)) == text;
}

// The reader trims blanks around a value and then strips one pair of quotes: a value that
// would lose either is wrapped in a pair of its own.
QString stored_value(const QString& value) {
  if (quoted(value) || trimmed(value) != value) return '"' + value + '"';
  return value;
}

Line parse_line(const QByteArray& raw) {
  Line line;
  line.raw = raw;
  const QString text = trimmed(gbk::decode(raw));
  if (text.startsWith('[')) {
    int close = static_cast<int>(text.indexOf(']'));
    line.kind = Line::Section;
    line.name = trimmed(close < 0 ? text.mid(1) : text.mid(1, close - 1));
    return line;
  }
  int eq = static_cast<int>(text.indexOf('='));
  if (eq > 0) {
    line.kind = Line::Entry;
    line.name = trimmed(text.left(eq));
    QString v = trimmed(text.mid(eq + 1));
    // A value wholly in matching quotes is read without them, as Windows does.
    if (quoted(v)) v = v.mid(1, v.size() - 2);
    line.value = v;
  }
  return line;
}

std::optional<Document> load(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray data = f.readAll();
  Document doc;
  if (data.isEmpty()) return doc;
  doc.eol = data.contains("\r\n") || !data.contains('\n') ? QByteArray("\r\n") : QByteArray("\n");
  doc.ends_with_eol = data.endsWith('\n');
  const QList<QByteArray> parts = data.split('\n');
  for (qsizetype i = 0; i < parts.size(); ++i) {
    QByteArray raw = parts[i];
    if (i == parts.size() - 1 && raw.isEmpty()) break;  // after the final line end
    if (raw.endsWith('\r')) raw.chop(1);
    doc.lines.push_back(parse_line(raw));
  }
  return doc;
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Index range [first, last) of the lines that belong to the first section named so; first points
// at the header. Returns false when there is no such section.
bool find_section(const Document& doc, const QString& section, size_t& header, size_t& end) {
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    if (doc.lines[i].kind == Line::Section && same(doc.lines[i].name, section)) {
      header = i;
      end = i + 1;
      while (end < doc.lines.size() && doc.lines[end].kind != Line::Section) ++end;
      return true;
    }
  }
  return false;
}

}  // namespace

QString read_ini_value(const QString& section, const QString& key, const QString& def, const QString& file) {
  auto doc = load(file);
  if (!doc) return def;
  size_t header = 0, end = 0;
  if (!find_section(*doc, section, header, end)) return def;
  for (size_t i = header + 1; i < end; ++i) {
    const Line& l = doc->lines[i];
    if (l.kind == Line::Entry && same(l.name, key)) return l.value;
  }
  return def;
}

bool write_ini_value(const QString& section, const QString& key, const QString& value, const QString& file,
                     IniFileAccess access) {
  if (!fits_in_line(section) || section.contains(']') || !fits_in_line(key) || key.isEmpty() || key.contains('=') ||
      key.startsWith('[') || !fits_in_line(value) || trimmed(section) != section || trimmed(key) != key)
    return false;
  std::optional<Document> loaded = load(file);
  // A file that exists but cannot be read is left alone rather than replaced by one value.
  if (!loaded && QFile::exists(file)) return false;
  Document doc = loaded.value_or(Document{});
  const QByteArray entry = gbk::encode(key + "=" + stored_value(value));
  size_t header = 0, end = 0;
  if (find_section(doc, section, header, end)) {
    bool replaced = false;
    size_t last_content = header;
    for (size_t i = header + 1; i < end; ++i) {
      Line& l = doc.lines[i];
      if (l.kind == Line::Entry && same(l.name, key)) {
        l = parse_line(entry);
        replaced = true;
        break;
      }
      if (!trimmed(gbk::decode(l.raw)).isEmpty()) last_content = i;
    }
    if (!replaced)
      doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(last_content + 1), parse_line(entry));
  } else {
    doc.lines.push_back(parse_line(gbk::encode("[" + section + "]")));
    doc.lines.push_back(parse_line(entry));
    doc.ends_with_eol = true;
  }
  QByteArray out;
  for (size_t i = 0; i < doc.lines.size(); ++i) {
    out += doc.lines[i].raw;
    if (i + 1 < doc.lines.size() || doc.ends_with_eol) out += doc.eol;
  }
  QSaveFile f(file);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The new file is still empty here: nothing is ever readable under a wider mode.
  if (access == IniFileAccess::OwnerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    f.cancelWriting();
    return false;
  }
  if (f.write(out) != out.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

QStringList read_ini_section_names(const QString& file) {
  QStringList names;
  auto doc = load(file);
  if (!doc) return names;
  for (const Line& l : doc->lines) {
    if (l.kind != Line::Section) continue;
    bool seen = false;
    for (const QString& n : names) seen = seen || same(n, l.name);
    if (!seen) names << l.name;
  }
  return names;
}
