/*
 * Builds an Excel 97-2003 workbook stream in memory and wraps it in a compound file. Sheets keep
 * cells in rows that grow on demand. A text cell holds an index into the workbook's shared string
 * table, which intern fills; intern also counts every text cell that is set. workbook_stream
 * serializes every sheet first, then the globals twice: once to learn their size and so each
 * sheet's stream offset, then again with those offsets in the BOUNDSHEET records. The globals
 * carry fixed fonts and formats, the sheet list, the shared strings split across CONTINUE records,
 * and an EXTSST index into them.
 */
#include "backoffice/excel/biff8_workbook.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "backoffice/excel/compound_file.h"

namespace excel {
namespace {

// Record types.
constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D,
                        kDatemode = 0x0022, kFont = 0x0031, kXf = 0x00E0, kStyle = 0x0293,
                        kBoundsheet = 0x0085, kSst = 0x00FC, kExtsst = 0x00FF, kContinue = 0x003C,
                        kDimensions = 0x0200, kColinfo = 0x007D, kWindow2 = 0x023E, kLabelSst = 0x00FD,
                        kNumber = 0x0203;
// Largest body one record may have; the shared string table is split into CONTINUE records at this
// size.
constexpr int kMaxRecordData = 8224;
constexpr std::uint16_t kCellXf = 15;  // the first cell format after the 15 style formats

// Little-endian byte appender; record writes a 4-byte header (type, then body length) before the
// body.
class Bytes {
 public:
  void u8(std::uint8_t v) { data.append(static_cast<char>(v)); }
  void u16(std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    data.append(b, 2);
  }
  void u32(std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    data.append(b, 4);
  }
  void f64(double v) {
    char b[8];
    qToLittleEndian(v, b);
    data.append(b, 8);
  }
  void raw(const QByteArray& b) { data.append(b); }
  void record(std::uint16_t type, const QByteArray& body) {
    u16(type);
    u16(static_cast<std::uint16_t>(body.size()));
    data.append(body);
  }
  QByteArray data;
};

// True when every character's code is below 256, so one byte per character holds it; an empty text
// also gives true.
bool fits_one_byte(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Characters as stored: one byte each when every character fits, else UTF-16LE.
QByteArray char_bytes(const QString& text, bool high) {
  Bytes b;
  // With high set, each character takes two bytes, otherwise only its low byte: "ab" gives 2
  // bytes, or 4 when high.
  for (QChar c : text) high ? b.u16(c.unicode()) : b.u8(static_cast<std::uint8_t>(c.unicode()));
  return b.data;
}

// A name with a one-byte length (font and sheet names).
QByteArray short_string(const QString& text) {
  // Layout is a length byte, a flag byte, then the characters. The length counts characters, not
  // bytes, so a 3-character UTF-16 name writes 3, flag 1 and 6 bytes. add_sheet cuts sheet names
  // to 31 characters.
  const bool high = !fits_one_byte(text);
  Bytes b;
  b.u8(static_cast<std::uint8_t>(text.size()));
  b.u8(high ? 1 : 0);
  b.raw(char_bytes(text, high));
  return b.data;
}

// The globals pass kind 0x0005 and each sheet passes 0x0010.
QByteArray bof(std::uint16_t kind) {
  Bytes b;
  b.u16(0x0600);  // BIFF8
  b.u16(kind);
  b.u16(0x0DBB);
  b.u16(0x07CC);
  b.u32(0);
  b.u32(0x00000006);
  return b.data;
}

// Every font is the same apart from its name: 11 point, normal weight, automatic colour.
QByteArray font(const QString& name) {
  Bytes b;
  b.u16(220);     // 11 pt in twips
  b.u16(0);       // no attributes
  b.u16(0x7FFF);  // automatic colour
  b.u16(400);     // normal weight
  b.u16(0);
  b.u8(0);
  b.u8(0);
  b.u8(134);  // GB2312 character set
  b.u8(0);
  b.raw(short_string(name));
  return b.data;
}

// Excel's own default formats: style 0, styles 1 to 14 that take nothing of their own, and
// the cell format 15 that inherits everything from style 0.
QByteArray xf(bool style, std::uint8_t unused_attributes) {
  Bytes b;
  b.u16(0);                         // font 0
  b.u16(0);                         // format "General"
  b.u16(style ? 0xFFF5 : 0x0001);   // style: locked, parent none; cell: locked, parent style 0
  b.u8(0x20);                       // bottom aligned
  b.u8(0);
  b.u8(0);
  // globals passes 0 here for style 0 and for the cell format, and 0xF4 for styles 1 to 14.
  b.u8(unused_attributes);
  b.u32(0);
  b.u32(0);
  b.u16(0x20C0);                    // pattern colours: automatic
  return b.data;
}

// The shared string table, split into CONTINUE records at the record limit; a string cut in its
// characters repeats its one-byte/two-byte flag at the start of the next record. Also gives the
// EXTSST buckets: stream offset of every eighth-or-so string and its offset inside its record.
struct SstOut {
  QByteArray records;
  // Each pair is a string's absolute offset in the stream and its offset from the start of its
  // record, counting the 4-byte record header.
  std::vector<std::pair<std::uint32_t, std::uint16_t>> buckets;
  // Strings per EXTSST bucket, never fewer than 8.
  std::uint16_t per_bucket = 8;
};

// uses is the total of text cells and goes ahead of the count of distinct strings. stream_offset
// is where the SST record starts in the workbook stream, so bucket offsets come out absolute.
SstOut shared_strings(const QStringList& strings, std::uint32_t uses, std::uint32_t stream_offset) {
  SstOut out;
  // Keeps the bucket count near 128 or below: 1000 strings give max(8, 1000/128+1 = 8) = 8 per
  // bucket, and 3000 give 24.
  out.per_bucket = static_cast<std::uint16_t>(std::max<qsizetype>(8, strings.size() / 128 + 1));
  std::vector<QByteArray> records;
  QByteArray current;
  {
    Bytes head;
    head.u32(uses);
    head.u32(static_cast<std::uint32_t>(strings.size()));
    current = head.data;
  }
  std::uint32_t record_start = stream_offset;  // stream offset of the current record's header
  // Closes the current record and moves record_start past its header and body, so the next
  // record's start is known before it is filled.
  auto next_record = [&] {
    record_start += 4 + current.size();
    records.push_back(current);
    current.clear();
  };
  for (qsizetype i = 0; i < strings.size(); ++i) {
    const QString& s = strings.at(i);
    const bool high = !fits_one_byte(s);
    // A string's 3-byte header and at least one character must share a record; otherwise the
    // string starts a new one, so only character data is ever split.
    if (current.size() + 3 + (high ? 2 : 1) > kMaxRecordData) next_record();
    // Indexes every per_bucket-th string. The 4 skips the record header, because current holds
    // only the body.
    if (i % out.per_bucket == 0)
      out.buckets.emplace_back(record_start + 4 + current.size(), static_cast<std::uint16_t>(4 + current.size()));
    Bytes head;
    head.u16(static_cast<std::uint16_t>(s.size()));
    head.u8(high ? 1 : 0);
    current.append(head.data);
    const QByteArray chars = char_bytes(s, high);
    const int width = high ? 2 : 1;
    qsizetype done = 0;
    while (done < chars.size()) {
      // Rounded down to whole characters so a two-byte character is never cut: 5 free bytes with
      // width 2 give room 4.
      qsizetype room = (kMaxRecordData - current.size()) / width * width;
      if (room <= 0) {
        next_record();
        // The continued record repeats the string's one-byte/two-byte flag before the rest of its
        // characters.
        current.append(static_cast<char>(high ? 1 : 0));
        continue;
      }
      const qsizetype take = std::min(room, chars.size() - done);
      current.append(chars.constData() + done, take);
      done += take;
    }
  }
  // The last record is always pushed, so a workbook without strings still writes an SST holding
  // only its two counts.
  records.push_back(current);
  Bytes b;
  // Only the first record is typed SST; the rest are CONTINUE.
  for (std::size_t r = 0; r < records.size(); ++r) b.record(r == 0 ? kSst : kContinue, records[r]);
  out.records = b.data;
  return out;
}

}  // namespace

// Grows the row list and the row only as far as this cell, so rows differ in length and untouched
// cells stay Empty. Outside the 65536-by-256 sheet it returns null and grows nothing.
Sheet::Cell* Sheet::cell(int row, int column) {
  if (row < 0 || row >= kMaxRows || column < 0 || column >= kMaxColumns) return nullptr;
  if (static_cast<int>(rows_.size()) <= row) rows_.resize(row + 1);
  auto& cells = rows_[row];
  if (static_cast<int>(cells.size()) <= column) cells.resize(column + 1);
  return &cells[column];
}

bool Sheet::set_text(int row, int column, const QString& text) {
  // The length is checked before cell(), so a refused text grows nothing.
  if (text.size() > kMaxTextLength) return false;
  Cell* c = cell(row, column);
  if (!c) return false;
  // Overwriting a text cell takes back its use before intern counts the new one, so string_uses_
  // stays the number of text cells. The old text stays in the table.
  if (c->kind == Cell::Text) --book_->string_uses_;
  c->kind = Cell::Text;
  c->string = book_->intern(text);
  return true;
}

bool Sheet::set_number(int row, int column, double value) {
  Cell* c = cell(row, column);
  if (!c || !std::isfinite(value)) return false;
  // Replacing a text with a number gives the text's use back as well.
  if (c->kind == Cell::Text) --book_->string_uses_;
  c->kind = Cell::Number;
  c->number = value;
  return true;
}

bool Sheet::set_column_width(int column, double characters) {
  // The negated range test also refuses NaN. Widths are stored in 1/256 of a character, so 8
  // characters becomes 2048.
  if (column < 0 || column >= kMaxColumns || !(characters >= 0 && characters <= 255)) return false;
  const auto units = static_cast<std::uint16_t>(std::lround(characters * 256));
  // Setting a column again replaces its width, so each column appears only once.
  auto it = std::find_if(widths_.begin(), widths_.end(), [&](const auto& w) { return w.first == column; });
  if (it != widths_.end())
    it->second = units;
  else
    widths_.emplace_back(column, units);
  return true;
}

QByteArray Sheet::records() const {
  Bytes b;
  b.record(kBof, bof(0x0010));
  // A sorted copy writes the COLINFO records in column order, whatever order the widths were set
  // in.
  auto widths = widths_;
  std::sort(widths.begin(), widths.end());
  for (const auto& [column, units] : widths) {
    Bytes w;
    w.u16(static_cast<std::uint16_t>(column));
    w.u16(static_cast<std::uint16_t>(column));
    w.u16(units);
    w.u16(kCellXf);
    w.u16(0x0002);  // custom width
    w.u16(0);
    b.record(kColinfo, w.data);
  }
  // DIMENSIONS spans from row and column 0 to one past the last used: with a cell at row 2, column
  // 4 as the farthest, it gives 3 rows and 5 columns.
  std::size_t columns = 0;
  for (const auto& r : rows_) columns = std::max(columns, r.size());
  {
    Bytes d;
    d.u32(0);
    d.u32(static_cast<std::uint32_t>(rows_.size()));
    d.u16(0);
    d.u16(static_cast<std::uint16_t>(columns));
    d.u16(0);
    b.record(kDimensions, d.data);
  }
  // Cells go out row by row, left to right, and Empty ones are skipped; a text cell refers to its
  // shared string by index.
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    for (std::size_t c = 0; c < rows_[r].size(); ++c) {
      const Cell& cell = rows_[r][c];
      if (cell.kind == Cell::Empty) continue;
      Bytes x;
      x.u16(static_cast<std::uint16_t>(r));
      x.u16(static_cast<std::uint16_t>(c));
      x.u16(kCellXf);
      if (cell.kind == Cell::Text) {
        x.u32(cell.string);
        b.record(kLabelSst, x.data);
      } else {
        x.f64(cell.number);
        b.record(kNumber, x.data);
      }
    }
  }
  {
    Bytes w;
    const bool first = book_->sheets_.front().get() == this;
    w.u16(first ? 0x06B6 : 0x00B6);  // grid, headings, zeros, outline; the first sheet selected
    w.u16(0);
    w.u16(0);
    w.u32(0x40);  // automatic grid colour
    w.u16(0);
    w.u16(0);
    w.u32(0);
    b.record(kWindow2, w.data);
  }
  // Each sheet's substream ends with its own EOF.
  b.record(kEof, {});
  return b.data;
}

Sheet& Workbook::add_sheet(const QString& name) {
  // The Sheet keeps a pointer back to this workbook, which owns it through sheets_.
  sheets_.push_back(std::unique_ptr<Sheet>(new Sheet(this, name.left(31))));
  return *sheets_.back();
}

// Counts a use on every call, even for a text already stored, which keeps its existing index. A
// new text gets the next index, so indexes follow the order of first use.
std::uint32_t Workbook::intern(const QString& text) {
  ++string_uses_;
  auto it = string_index_.constFind(text);
  if (it != string_index_.constEnd()) return *it;
  const auto index = static_cast<std::uint32_t>(strings_.size());
  strings_.append(text);
  string_index_.insert(text, index);
  return index;
}

// Any sheet beyond sheet_offsets gets offset 0. The size comes out the same either way, which the
// dry run in workbook_stream relies on.
QByteArray Workbook::globals(const std::vector<std::uint32_t>& sheet_offsets) const {
  Bytes b;
  b.record(kBof, bof(0x0005));
  {
    Bytes c;
    c.u16(1200);  // texts are UTF-16
    b.record(kCodepage, c.data);
  }
  {
    Bytes w;
    w.u16(0x0168);
    w.u16(0x001E);
    w.u16(0x3A5C);
    w.u16(0x2328);
    w.u16(0x0038);
    w.u16(0);
    w.u16(0);
    w.u16(1);
    w.u16(0x0258);
    b.record(kWindow1, w.data);
  }
  {
    Bytes d;
    d.u16(0);  // dates count from 1900
    b.record(kDatemode, d.data);
  }
  // Readers skip font index 4, so five fonts give indexes 0 to 5.
  for (int i = 0; i < 5; ++i) b.record(kFont, font(QStringLiteral("宋体")));
  // Fifteen style formats come first, then the cell format at index 15 that kCellXf names.
  for (int i = 0; i < 15; ++i) b.record(kXf, xf(true, i == 0 ? 0x00 : 0xF4));
  b.record(kXf, xf(false, 0x00));
  {
    Bytes s;
    s.u16(0x8000);  // built-in style on format 0
    s.u8(0);        // "Normal"
    s.u8(0xFF);
    b.record(kStyle, s.data);
  }
  for (std::size_t i = 0; i < sheets_.size(); ++i) {
    Bytes s;
    s.u32(i < sheet_offsets.size() ? sheet_offsets[i] : 0);
    s.u8(0);  // visible
    s.u8(0);  // worksheet
    s.raw(short_string(sheets_[i]->name()));
    b.record(kBoundsheet, s.data);
  }
  // The globals start the stream, so the size written so far is the SST's absolute stream offset.
  const SstOut sst = shared_strings(strings_, string_uses_, static_cast<std::uint32_t>(b.data.size()));
  b.raw(sst.records);
  {
    Bytes e;
    e.u16(sst.per_bucket);
    // Each bucket takes 8 bytes: the absolute offset, the offset inside its record, and a zero.
    for (const auto& [offset, in_record] : sst.buckets) {
      e.u32(offset);
      e.u16(in_record);
      e.u16(0);
    }
    b.record(kExtsst, e.data);
  }
  b.record(kEof, {});
  return b.data;
}

QByteArray Workbook::workbook_stream() const {
  std::vector<QByteArray> sheet_records;
  for (const auto& s : sheets_) sheet_records.push_back(s->records());
  // The globals' size does not depend on the offsets it holds, so one dry run gives them.
  std::vector<std::uint32_t> offsets;
  // The sheets follow the globals back to back: globals of 600 bytes and sheets of 200 and 300
  // bytes give offsets 600 and 800.
  auto position = static_cast<std::uint32_t>(globals({}).size());
  for (const auto& r : sheet_records) {
    offsets.push_back(position);
    position += static_cast<std::uint32_t>(r.size());
  }
  QByteArray stream = globals(offsets);
  for (const auto& r : sheet_records) stream.append(r);
  return stream;
}

QByteArray Workbook::to_xls() const { return make_compound_file(QStringLiteral("Workbook"), workbook_stream()); }

}  // namespace excel
