/*
 * Writes BIFF8 workbooks with excel::Workbook, saves them as .xls files in a temporary folder, and
 * reads them back with excel::read_sheet. The tests check cell values, sheet names, file size and
 * the writer's limits. Two tests also read fields of the compound file header directly, as
 * little-endian integers.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include "backoffice/excel/biff8_workbook.h"
#include "backoffice/excel/xls_reader.h"

namespace {

using excel::CellValue;

// Uses EXPECT because the helper returns the path; a failed write still returns it, and the read
// that follows reports the error.
QString save(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  EXPECT_EQ(f.write(bytes), bytes.size());
  return path;
}

excel::SheetContents read_back(const QTemporaryDir& dir, const excel::Workbook& book, int sheet = 0) {
  QString error;
  // Every call saves to the same name, so each read-back overwrites the previous file in the
  // folder.
  auto contents = excel::read_sheet(save(dir, "book.xls", book.to_xls()), sheet, &error);
  EXPECT_TRUE(contents) << error.toStdString();
  // On a failed read an empty sheet comes back, so the caller's size assertions fail instead of
  // indexing nothing.
  return contents.value_or(excel::SheetContents{});
}

QString text_at(const excel::SheetContents& s, int row, int column) {
  // at() bounds-checks the row and column; a cell that is not text reads as a marker, so a
  // mismatch shows plainly.
  const auto* t = std::get_if<QString>(&s.rows.at(row).at(column));
  return t ? *t : QStringLiteral("<not text>");
}

// Offsets 44 and 72 hold the compound file header's counts of FAT sectors and DIFAT sectors.
std::uint32_t header_u32(const QByteArray& file, int offset) {
  return qFromLittleEndian<std::uint32_t>(file.constData() + offset);
}

TEST(XlsWriter, TextsAndNumbersReadBackCellByCell) {
  struct Case {
    CellValue value;
  };
  // Covers quotes, accented Latin, a character outside the BMP, zero, a negative number, fractions
  // and 1e10.
  const std::vector<CellValue> cases = {
      QStringLiteral("流水编号"), QStringLiteral("abc"), QStringLiteral("café"), QStringLiteral("it's \"quoted\""),
      QStringLiteral("混合 mixed 123"), QStringLiteral("2014-05-24 09:05:03"), QStringLiteral("𠀀 outside the BMP"),
      0.0, -1.5, 12.34, 1e10, 65535.0,
  };
  excel::Workbook book;
  auto& sheet = book.add_sheet("Sheet1");
  // Several rows; each value in its own row and column so a swapped index shows.
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    if (const auto* t = std::get_if<QString>(&cases[i]))
      ASSERT_TRUE(sheet.set_text(i, i % 3, *t));
    else
      ASSERT_TRUE(sheet.set_number(i, i % 3, std::get<double>(cases[i])));
  }
  const QTemporaryDir dir;
  const auto back = read_back(dir, book);
  EXPECT_EQ(back.name, "Sheet1");
  ASSERT_EQ(back.rows.size(), cases.size());
  ASSERT_EQ(back.rows[0].size(), 3u);
  for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
    for (int c = 0; c < 3; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << i << " column " << c);
      // Every other cell of the row must read back empty, so a swapped row or column index shows
      // as a stray value.
      if (c != i % 3) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(back.rows[i][c]));
      } else if (const auto* t = std::get_if<QString>(&cases[i])) {
        EXPECT_EQ(text_at(back, i, c), *t);
      } else {
        const auto* n = std::get_if<double>(&back.rows[i][c]);
        ASSERT_TRUE(n);
        EXPECT_DOUBLE_EQ(*n, std::get<double>(cases[i]));
      }
    }
  }
}

TEST(XlsWriter, SmallWorkbookIsPaddedAndLargeOneIsNot) {
  const QTemporaryDir dir;
  // One row keeps the workbook stream under 4096 bytes, while 400 rows take it over.
  for (int rows : {1, 400}) {
    SCOPED_TRACE(rows);
    excel::Workbook book;
    auto& sheet = book.add_sheet("Sheet1");
    for (int r = 0; r < rows; ++r) {
      sheet.set_text(r, 0, QStringLiteral("第%1行").arg(r));
      sheet.set_number(r, 1, r * 0.25);
    }
    const QByteArray stream = book.workbook_stream();
    const QByteArray file = book.to_xls();
    EXPECT_EQ(rows == 1, stream.size() < 4096) << stream.size();
    // Header, stream sectors (at least 4096 bytes), one FAT sector, one directory sector.
    const qsizetype stream_sectors = (std::max<qsizetype>(stream.size(), 4096) + 511) / 512;
    EXPECT_EQ(file.size(), 512 * (1 + stream_sectors + 1 + 1));
    const auto back = read_back(dir, book);
    ASSERT_EQ(back.rows.size(), static_cast<std::size_t>(rows));
    EXPECT_EQ(text_at(back, rows - 1, 0), QStringLiteral("第%1行").arg(rows - 1));
    EXPECT_DOUBLE_EQ(std::get<double>(back.rows[rows - 1][1]), (rows - 1) * 0.25);
  }
}

TEST(XlsWriter, StringTableSpansContinueRecords) {
  // Long and short texts, one-byte and two-byte, so cuts fall inside characters of both kinds.
  // libfreexl 1.0.6 misreads a text that spans more than two records (over about 8,200
  // characters), so the long ones stay below that; Excel-sized texts are cut the same way.
  QStringList texts;
  // 4000 two-byte and 8000 one-byte characters, with short texts of both kinds in between, so
  // string-table splits fall inside both kinds.
  texts << QString(4000, QChar(0x4E2D)) << QString(8000, 'x');
  for (int i = 0; i < 3000; ++i)
    texts << (i % 2 ? QStringLiteral("商品%1号").arg(i) : QStringLiteral("goods %1").arg(i));
  texts << QString(4000, QChar(0x6587));
  excel::Workbook book;
  auto& sheet = book.add_sheet("Sheet1");
  for (int i = 0; i < texts.size(); ++i) ASSERT_TRUE(sheet.set_text(i, 0, texts[i]));
  const QTemporaryDir dir;
  const auto back = read_back(dir, book);
  ASSERT_EQ(back.rows.size(), static_cast<std::size_t>(texts.size()));
  for (int i = 0; i < texts.size(); ++i) {
    const QString got = text_at(back, i, 0);
    // Compares with == and prints only the length and first 20 characters, so a failure does not
    // print thousands of characters.
    ASSERT_TRUE(got == texts[i]) << "row " << i << ": " << got.size() << " characters, " << got.left(20).toStdString();
  }
}

TEST(XlsWriter, RepeatedTextsShareOneStringAndOverwritesCount) {
  excel::Workbook book;
  auto& sheet = book.add_sheet("Sheet1");
  // Fifty cells share one text; the two writes that follow overwrite cells (0,0) and (1,0), and
  // each cell must read back its last value.
  for (int r = 0; r < 50; ++r) sheet.set_text(r, 0, QStringLiteral("现金"));
  sheet.set_text(0, 0, QStringLiteral("押金"));
  sheet.set_number(1, 0, 7);
  const QTemporaryDir dir;
  const auto back = read_back(dir, book);
  EXPECT_EQ(text_at(back, 0, 0), QStringLiteral("押金"));
  EXPECT_DOUBLE_EQ(std::get<double>(back.rows[1][0]), 7);
  EXPECT_EQ(text_at(back, 49, 0), QStringLiteral("现金"));
}

TEST(XlsWriter, SeveralSheetsKeepTheirNamesAndCells) {
  excel::Workbook book;
  const QStringList names = {"Sheet1", QStringLiteral("库存"), QStringLiteral("账单明细")};
  for (const QString& n : names) {
    auto& s = book.add_sheet(n);
    s.set_text(0, 0, n + QStringLiteral("的表头"));
    s.set_column_width(0, 20);
  }
  const QTemporaryDir dir;
  for (int i = 0; i < names.size(); ++i) {
    // The same book is written and read again for each sheet index.
    const auto back = read_back(dir, book, i);
    EXPECT_EQ(back.name, names[i]);
    EXPECT_EQ(text_at(back, 0, 0), names[i] + QStringLiteral("的表头"));
  }
}

TEST(XlsWriter, CellsOutsideTheSheetAreRefused) {
  excel::Workbook book;
  auto& s = book.add_sheet("Sheet1");
  // The last cell allowed is row 65535, column 255.
  EXPECT_TRUE(s.set_text(65535, 255, "last"));
  EXPECT_FALSE(s.set_text(65536, 0, "x"));
  EXPECT_FALSE(s.set_number(0, 256, 1));
  EXPECT_FALSE(s.set_text(-1, 0, "x"));
  // 32768 characters is one more than the longest text a cell accepts here.
  EXPECT_FALSE(s.set_text(0, 0, QString(32768, 'a')));
  EXPECT_FALSE(s.set_number(0, 0, std::nan("")));
  EXPECT_FALSE(s.set_column_width(0, 300));
  // The count follows the highest row written, 65535, plus one; the refused writes did not change
  // it.
  EXPECT_EQ(s.row_count(), 65536);
}

TEST(XlsWriter, FullSheetNeedsDifatSectorsAndStillReads) {
  excel::Workbook book;
  auto& s = book.add_sheet("Sheet1");
  // 65536 rows of 10 numbers make a stream large enough that its FAT sectors outgrow the 109
  // entries the header holds.
  for (int r = 0; r < excel::Sheet::kMaxRows; ++r)
    for (int c = 0; c < 10; ++c) s.set_number(r, c, r * 10 + c);
  const QByteArray file = book.to_xls();
  EXPECT_GT(header_u32(file, 44), 109u);  // FAT sectors beyond the header's list
  EXPECT_GE(header_u32(file, 72), 1u);    // so at least one DIFAT sector
  const QTemporaryDir dir;
  const auto back = read_back(dir, book);
  ASSERT_EQ(back.rows.size(), 65536u);
  ASSERT_EQ(back.rows[0].size(), 10u);
  // Checks the first, second, a middle and the last row at both edge columns.
  for (int r : {0, 1, 30000, 65535})
    for (int c : {0, 9}) EXPECT_DOUBLE_EQ(std::get<double>(back.rows[r][c]), r * 10 + c);
}

TEST(XlsReader, MissingOrForeignFilesAreErrors) {
  const QTemporaryDir dir;
  QString error;
  // A missing file, a text file and an empty file are each refused; the missing one must also set
  // an error text.
  EXPECT_FALSE(excel::read_header_row(dir.filePath("none.xls"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(excel::read_header_row(save(dir, "text.xls", "not a workbook"), &error));
  EXPECT_FALSE(excel::read_header_row(save(dir, "empty.xls", {}), &error));
}

}  // namespace
