/*
 * Tests the receipt layout and the two printers behind print_text. receipt_grid measures text in
 * GBK bytes and cuts it into rows of at most kColumns. RecordingReceiptPrinter keeps each job and
 * its pages and fails on request. QtReceiptPrinter is run once against a CUPS socket that does not
 * exist and once into a PDF that pdfinfo and pdftotext read back.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gbk.h"
#include "receipt_grid.h"
#include "receipt_printer.h"

TEST(ReceiptGrid, ColumnsCountGbkBytes) {
  // The empty string is included so that zero columns must match zero bytes.
  for (const QString& s : {QString("A01 合计：106.00"), QString("×￥€①ā"), QString("")})
    EXPECT_EQ(receipt_grid::columns_of(s), gbk::byte_length(s)) << s;
  // Characters that GBK lacks are drawn as wide glyphs.
  EXPECT_EQ(receipt_grid::columns_of(QString("𠀀😀")), 4);
}

TEST(ReceiptGrid, LinesAreCutAt32ColumnsWithoutSplittingACharacter) {
  // 31 dashes leave one free column before the 32-column limit, so the next character decides
  // whether the row breaks.
  const QString dashes31(31, '-');
  struct Case {
    const char* name;
    QString text;
    QStringList rows;
  } cases[] = {
      {"empty text", "", {""}},
      {"CR LF, LF and CR end lines", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a trailing line end leaves an empty row", "a\r\n", {"a", ""}},
      {"exactly 32 columns", dashes31 + " ", {dashes31 + " "}},
      {"33 columns", dashes31 + "ab", {dashes31 + "a", "b"}},
      {"16 Chinese characters fill a row", QString(16, QChar(0x5403)), {QString(16, QChar(0x5403))}},
      {"a Chinese character at column 32 moves down", dashes31 + "桌号", {dashes31, "桌号"}},
      {"long item line",
       "青岛纯生啤酒大瓶装      12     96.00元",
       {"青岛纯生啤酒大瓶装      12     9", "6.00元"}},
  };
  // Besides the exact rows, every row must fit within kColumns GBK bytes.
  for (const Case& c : cases) {
    const QStringList rows = receipt_grid::layout(c.text);
    EXPECT_EQ(rows, c.rows) << c.name;
    for (const QString& row : rows) EXPECT_LE(gbk::byte_length(row), receipt_grid::kColumns) << c.name;
  }
}

TEST(RecordingPrinter, RecordsPagesPerCopyAndFailsLikeAPrinter) {
  RecordingReceiptPrinter p;
  // Two copies make one recorded job and two identical pages, each split at CR LF.
  EXPECT_TRUE(p.print_text("桌号：A01\r\n合计：1.00", 2).ok);
  ASSERT_EQ(p.jobs().size(), 1);
  EXPECT_EQ(p.jobs()[0].copies, 2);
  EXPECT_EQ(p.pages(), QList<QStringList>({{"桌号：A01", "合计：1.00"}, {"桌号：A01", "合计：1.00"}}));
  // Zero copies reports success but records no job.
  EXPECT_TRUE(p.print_text("x", 0).ok);
  EXPECT_EQ(p.jobs().size(), 1);

  p.set_printers({"厨房", "前台"}, "前台");
  EXPECT_EQ(p.default_printer_name(), "前台");
  EXPECT_FALSE(p.set_default_printer("不存在"));
  EXPECT_TRUE(p.set_default_printer("厨房"));
  EXPECT_EQ(p.default_printer_name(), "厨房");

  // A set failure is returned instead of printing and adds no job, as the final count of 1 shows.
  p.set_failure(kPrinterStartMessage);
  PrintResult r = p.print_text("x", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kPrinterStartMessage);
  p.set_failure({});
  p.set_printers({});
  r = p.print_text("x", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNoPrinterMessage);
  EXPECT_EQ(p.jobs().size(), 1);
}

// No CUPS server answers on this machine's test runs: the system printer reports it.
TEST(SystemPrinter, WithoutCupsThereIsNoPrinterAndPrintingFails) {
  // Pointing CUPS_SERVER at a missing socket leaves no printers; it is unset at the end so later
  // tests see the usual environment.
  qputenv("CUPS_SERVER", "/nonexistent/cups.sock");
  QtReceiptPrinter p;
  EXPECT_TRUE(p.printer_names().isEmpty());
  EXPECT_TRUE(p.default_printer_name().isEmpty());
  EXPECT_FALSE(p.set_default_printer("前台"));
  const PrintResult r = p.print_text("桌号：A01", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kNoPrinterMessage);
  // Zero copies succeeds even without a printer, as with the recording printer.
  EXPECT_TRUE(p.print_text("桌号：A01", 0).ok);
  qunsetenv("CUPS_SERVER");
}

namespace {

QString run_tool(const QString& program, const QStringList& args) {
  QProcess tool;
  tool.start(program, args);
  // A timeout after 30 s or a nonzero exit gives an empty string, which then fails the contains
  // checks.
  if (!tool.waitForFinished(30000) || tool.exitCode() != 0) return {};
  return QString::fromUtf8(tool.readAllStandardOutput());
}

}  // namespace

// The same drawing code as for a real printer, into a PDF: 58 mm pages, one per copy, the
// Chinese text found again in the file.
TEST(SystemPrinter, PrintsRollPagesIntoAPdf) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
  QTemporaryDir dir;
  const QString pdf = dir.filePath("receipt.pdf");
  // Given a file path, the printer writes a PDF instead of using a system printer.
  QtReceiptPrinter p(pdf);
  const QString text = "好味自助火锅店\r\n" + QString(31, '=') + "\r\n桌号：A01 \r\n可乐      2     6.00元\r\n"
                       "青岛纯生啤酒大瓶装      12     96.00元\r\n合计：106.00";
  ASSERT_TRUE(p.print_text(text, 2).ok);

  const QString info = run_tool("pdfinfo", {pdf});
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info;
  // 58 mm = 164.4 pt wide; 7 rows of 4 mm plus 14 mm of margins = 42 mm = 119.1 pt high.
  EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+164(\\.\\d+)? x 119(\\.\\d+)? pts"))) << info;

  const QString printed = run_tool("pdftotext", {"-layout", pdf, "-"});
  // pdftotext separates pages with form feeds; empty pieces are dropped.
  const QStringList pages = printed.split('\f', Qt::SkipEmptyParts);
  ASSERT_GE(pages.size(), 2) << printed;
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(pages[i].contains("好味自助火锅店")) << pages[i];
    EXPECT_TRUE(pages[i].contains("桌号：A01")) << pages[i];
    EXPECT_TRUE(pages[i].contains("合计：106.00")) << pages[i];
    EXPECT_TRUE(pages[i].contains(QRegularExpression("可乐\\s+2\\s+6\\.00元"))) << pages[i];
    // The long line went on to a second row at the 32nd column.
    EXPECT_TRUE(pages[i].contains(QRegularExpression("青岛纯生啤酒大瓶装\\s+12\\s+9\\s*\\n\\s*6\\.00元"))) << pages[i];
  }
}

TEST(SystemPrinter, AFileThatCannotBeWrittenIsAFailedBegin) {
  // A path in a missing folder fails at the start of printing with kPrinterStartMessage, not the
  // no-printer message.
  QtReceiptPrinter p("/nonexistent-folder/receipt.pdf");
  const PrintResult r = p.print_text("桌号：A01", 1);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, kPrinterStartMessage);
}
