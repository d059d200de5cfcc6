/*
 * Exercises the bill and low-stock workbook exports end to end against a test database. A fixture
 * copies the shipped templates into a temporary place dated 2026-12-12, inserts bills or goods,
 * runs an export, and reads the first sheet back as text. Bills go to zd and low stock to kc, each
 * named by the place's date. Values are placed by matching the template's header names. Failures
 * come back in an ExportResult with a status, the user's message, whether a system box shows, and
 * a detail. The shipped templates are also checked byte for byte against the generator.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "backoffice/excel/xls_export_layout.h"
#include "backoffice/excel/xls_exports.h"
#include "backoffice/excel/xls_reader.h"
#include "test_db.h"

namespace {

// Templates in the source tree. Every fixture copies them out, so the tests never write into the
// source tree.
const QString kTemplateSource = QStringLiteral(BUFFETPOS_SOURCE_DIR) + "/assets/" + kExportTemplateFolder;

// A file that cannot be opened reads as an empty array, so it compares unequal to any content that
// was written.
QByteArray file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList headers_of(const ExportLayout& layout) {
  QStringList h;
  for (const auto& f : layout.fields) h << f.header;
  return h;
}

// Every cell of the first sheet as text (empty cells empty).
std::vector<QStringList> sheet_texts(const QString& path) {
  QString error;
  const auto sheet = excel::read_sheet(path, 0, &error);
  // EXPECT rather than ASSERT, because a fatal assertion can only return from a function that
  // returns void.
  EXPECT_TRUE(sheet) << error.toStdString();
  std::vector<QStringList> out;
  if (!sheet) return out;
  EXPECT_EQ(sheet->name, "Sheet1");
  for (const auto& row : sheet->rows) {
    QStringList texts;
    for (const auto& cell : row) {
      // Any cell that is not text becomes an empty string. The next check still flags numbers,
      // since exports write every value as text.
      const auto* t = std::get_if<QString>(&cell);
      EXPECT_FALSE(std::holds_alternative<double>(cell)) << "values are written as texts";
      texts << (t ? *t : QString());
    }
    out.push_back(texts);
  }
  return out;
}

class XlsExports : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = db_.connect();
    ASSERT_TRUE(conn_);
    lay_templates();
  }
  // Removes each file before copying because QFile::copy does not overwrite. Tests call this again
  // to restore a template a case replaced.
  void lay_templates() {
    QDir().mkpath(place_.folder + "/" + kExportTemplateFolder);
    for (const ExportLayout* l : {&kBillsExportLayout, &kLowStockExportLayout}) {
      QFile::remove(template_path(*l));
      ASSERT_TRUE(QFile::copy(kTemplateSource + "/" + l->template_name, template_path(*l)));
    }
  }
  QString template_path(const ExportLayout& l) const {
    return place_.folder + "/" + kExportTemplateFolder + "/" + l.template_name;
  }
  // A bill: 流水, 桌号, 人次, 老人, 成人, 儿童, 押金, 餐具, 酒水, 成老童, 现金消费, 操作员, 详细时间 and 时间.
  void add_bill(const QStringList& v, const QString& day) {
    // Thirteen values; the day is appended as 时间, and 结算 is fixed to '1' in the statement itself.
    ASSERT_EQ(v.size(), 13);
    db::Values values(v.begin(), v.end());
    values.emplace_back(day);
    ASSERT_TRUE(conn_->run("insert into `账单` (`流水`,`桌号`,`人次`,`老人`,`成人`,`儿童`,`押金`,`餐具`,`酒水`,"
                           "`成老童`,`现金消费`,`操作员`,`详细时间`,`时间`,`结算`) "
                           "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,'1')",
                           values))
        << conn_->last_error().toStdString();
  }
  void add_bills(int count, const QString& day) {
    // One statement inserts count bills from MariaDB's seq_1_to_N sequence, with serials S1 to
    // S<count>, all on one day at noon.
    ASSERT_TRUE(conn_->run("insert into `账单` (`流水`,`桌号`,`时间`,`详细时间`) "
                           "select concat('S', seq), 'A1', ?, ? from seq_1_to_" + QString::number(count),
                           {day, day + " 12:00:00"}))
        << conn_->last_error().toStdString();
  }
  void add_goods(const QString& name, const QString& count, const QString& supplier, const QString& phone) {
    ASSERT_TRUE(conn_->run("insert into `商品` (`名称`,`数量`,`提供商姓名`,`提供商电话`) values (?,?,?,?)",
                           {name, count, supplier, phone}))
        << conn_->last_error().toStdString();
  }

  TestDatabase db_;
  std::unique_ptr<db::Connection> conn_;
  QTemporaryDir dir_;
  // The date fixes the file names. For example, the bills export writes zd/2026-12-12.xls under
  // the place's folder.
  ExportPlace place_{dir_.path(), QDate(2026, 12, 12)};
  // Where the bills export writes on the place's day.
  const QString bills_file_ = dir_.path() + "/zd/2026-12-12.xls";
};

TEST(XlsExportTemplates, ShippedTemplatesAreTheGeneratorsOutput) {
  for (const ExportLayout* l : {&kBillsExportLayout, &kLowStockExportLayout}) {
    const QString path = kTemplateSource + "/" + l->template_name;
    EXPECT_EQ(file_bytes(path), make_export_template(*l)) << path.toStdString() << ": run make_xls_templates";
    EXPECT_EQ(excel::read_header_row(path), headers_of(*l));
  }
}

// The bill dated 2026-12-13 lies outside the range, so two rows come back; with the header that is
// three sheet rows.
TEST_F(XlsExports, BillsOfTheRangeInHeaderOrder) {
  add_bill({"20261211093000", "A1", "3", "1", "1", "1", "100.00", "6.00", "12.50", "1-2-1", "188.50", "张三",
            "2026-12-11 09:30:00"},
           "2026-12-11");
  add_bill({"20261212120000", "B'2", "2", "0", "2", "0", "0", "", "0", "0-2-0", "98.00", "O'Brien \"李\"",
            "2026-12-12 12:00:00"},
           "2026-12-12");
  add_bill({"20261213080000", "C3", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "49.00", "王五",
            "2026-12-13 08:00:00"},
           "2026-12-13");
  // Both range ends are inclusive: the bill dated 2026-12-12, the end date, is exported.
  const ExportResult r = export_bills_to_xls(*conn_, "2026-12-11", "2026-12-12", place_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(r.path, bills_file_);
  EXPECT_EQ(r.rows, 2);
  const auto rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], headers_of(kBillsExportLayout));
  EXPECT_EQ(rows[1], QStringList({"20261211093000", "A1", "3", "1", "1", "1", "100.00", "6.00", "12.50", "1-2-1",
                                  "188.50", "张三", "2026-12-11 09:30:00"}));
  // A quote goes in as it stands; an empty value leaves its cell empty.
  EXPECT_EQ(rows[2], QStringList({"20261212120000", "B'2", "2", "0", "2", "0", "0", "", "0", "0-2-0", "98.00",
                                  "O'Brien \"李\"", "2026-12-12 12:00:00"}));
}

TEST_F(XlsExports, EmptyRangesLeaveTheTemplateAndSucceed) {
  add_bill({"1", "A1", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "49.00", "王五", "2026-12-12 08:00:00"},
           "2026-12-12");
  // None of these ranges matches a bill: one lies before the data, one is reversed, and one is
  // built with quotes and must be taken as plain text. With no rows, the written file must equal
  // the template byte for byte.
  for (const auto& [start, end] : std::vector<std::pair<QString, QString>>{
           {"2026-12-01", "2026-12-02"}, {"2026-12-13", "2026-12-11"}, {"x' or '1'='1", "z"}}) {
    SCOPED_TRACE(start.toStdString());
    const ExportResult r = export_bills_to_xls(*conn_, start, end, place_);
    ASSERT_TRUE(r.ok()) << r.detail.toStdString();
    EXPECT_EQ(r.rows, 0);
    EXPECT_EQ(file_bytes(r.path), file_bytes(template_path(kBillsExportLayout)));
  }
}

// The December-wide export writes 2026-12-12.xls with two rows. The later single-day export
// rewrites the same file with only bill "2", and zd holds just that one file.
TEST_F(XlsExports, SecondExportOfTheDayReplacesTheFirst) {
  add_bill({"1", "A1", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "49.00", "甲", "2026-12-10 08:00:00"},
           "2026-12-10");
  add_bill({"2", "A2", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "59.00", "乙", "2026-12-12 08:00:00"},
           "2026-12-12");
  ASSERT_EQ(export_bills_to_xls(*conn_, "2026-12-01", "2026-12-31", place_).rows, 2);
  const ExportResult later = export_bills_to_xls(*conn_, "2026-12-12", "2026-12-12", place_);
  ASSERT_TRUE(later.ok());
  const auto rows = sheet_texts(later.path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at(0), "2");
  EXPECT_EQ(QDir(dir_.path() + "/zd").entryList(QDir::Files), QStringList{"2026-12-12.xls"});
}

// Quantities are compared as numbers: 9, 9.5 and 0 are below ten, while 10 and 100 are not. That
// gives three rows after the header, in insertion order, with the quantity text kept as entered.
TEST_F(XlsExports, LowStockTakesGoodsBelowTen) {
  add_goods("可乐", "9", "张供", "13800000000");
  add_goods("雪碧", "10", "李供", "13900000000");
  add_goods("啤酒", "9.5", "", "");
  add_goods("羊肉", "0", "O'Neil", "010-1234");
  add_goods("牛肉", "100", "王供", "");
  const ExportResult r = export_low_stock_xls(*conn_, place_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(r.path, dir_.path() + "/kc/2026-12-12.xls");
  const auto rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], headers_of(kLowStockExportLayout));
  EXPECT_EQ(rows[1], QStringList({"可乐", "9", "张供", "13800000000"}));
  EXPECT_EQ(rows[2], QStringList({"啤酒", "9.5", "", ""}));
  EXPECT_EQ(rows[3], QStringList({"羊肉", "0", "O'Neil", "010-1234"}));
}

TEST_F(XlsExports, ValuesFollowTheTemplatesHeaderNames) {
  // Columns in another order, an unknown column and a gap: values go by name, the rest stays empty.
  const QStringList header = {"提供商电话", "备注", "", "名称", "数量", "提供商姓名"};
  // Replaces the low-stock template with a header-only workbook in this column order.
  write_file(template_path(kLowStockExportLayout), make_export_workbook(header, {}));
  add_goods("可乐", "3", "张供", "138");
  const ExportResult r = export_low_stock_xls(*conn_, place_);
  ASSERT_TRUE(r.ok());
  const auto rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], header);
  // Traced by header: 提供商电话 gives 138, 备注 and the blank header give empty cells, 名称 gives 可乐, 数量
  // gives 3, and 提供商姓名 gives 张供.
  EXPECT_EQ(rows[1], QStringList({"138", "", "", "可乐", "3", "张供"}));
}

TEST_F(XlsExports, FailuresSayWhatTheUserIsShown) {
  // The day's bills file, filled with known text before each case, so the test can see whether a
  // failure replaced it.
  const QString earlier = bills_file_;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    ExportStatus status;
    QString message;
    bool system_box;
    bool writes;  // a workbook (header only) is written
  };
  const std::vector<Case> cases = {
      {"template missing", [&] { QFile::remove(template_path(kBillsExportLayout)); },
       ExportStatus::TemplateUnreadable, kExportOpenFailed, true, false},
      {"template not a workbook", [&] { write_file(template_path(kBillsExportLayout), "plain text"); },
       ExportStatus::TemplateUnreadable, kExportOpenFailed, true, false},
      {"template lacks a column",
       [&] {
         QStringList h = headers_of(kBillsExportLayout);
         // Without 时间 the export still writes a header-only workbook over the earlier file, yet
         // reports RowsMissing.
         h.removeAll("时间");
         write_file(template_path(kBillsExportLayout), make_export_workbook(h, {}));
       },
       ExportStatus::RowsMissing, kExportRowsFailed, false, true},
      {"folder cannot be made",
       [&] {
         QDir(dir_.path() + "/zd").removeRecursively();
         // A plain file named zd keeps the export from making its folder.
         write_file(dir_.path() + "/zd", "a file where the folder goes");
       },
       ExportStatus::WriteFailed, kExportOpenFailed, true, false},
      // Last: it takes the table away.
      {"query fails", [&] { ASSERT_TRUE(conn_->run("drop table `账单`")); }, ExportStatus::QueryFailed,
       kExportRowsFailed, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh templates and an existing zd folder. A file named zd left by the
    // folder case is removed first, so mkpath can succeed.
    lay_templates();
    QFile::remove(dir_.path() + "/zd");
    QDir().mkpath(dir_.path() + "/zd");
    write_file(earlier, "the day's earlier workbook");
    add_bill({"1", "A1", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "49.00", "甲", "2026-12-12 08:00:00"},
             "2026-12-12");
    c.arrange();
    const ExportResult r = export_bills_to_xls(*conn_, "2026-12-12", "2026-12-12", place_);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.system_box, c.system_box);
    EXPECT_FALSE(r.detail.isEmpty());
    // A writing case leaves a workbook that holds only the header row at the day's path, replacing
    // the earlier text.
    if (c.writes) {
      EXPECT_EQ(r.path, earlier);
      EXPECT_EQ(r.rows, 0);
      EXPECT_EQ(sheet_texts(earlier).size(), 1u);
    } else {
      EXPECT_TRUE(r.path.isEmpty());
      // In the folder case zd is a plain file, so the earlier path is not a file and its content
      // is not compared.
      if (QFileInfo(earlier).isFile()) {
        EXPECT_EQ(file_bytes(earlier), "the day's earlier workbook");
      }
    }
  }
}

// kMaxExportRows bills plus the header fill all 65536 sheet rows, and the last row holds S65535.
// One more bill gives RowsMissing, yet the file still holds the first 65535 rows.
TEST_F(XlsExports, FullSheetAndOverflow) {
  add_bills(kMaxExportRows, "2026-12-12");
  ExportResult r = export_bills_to_xls(*conn_, "2026-12-12", "2026-12-12", place_);
  ASSERT_TRUE(r.ok()) << r.detail.toStdString();
  EXPECT_EQ(r.rows, kMaxExportRows);
  auto rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 65536u);
  EXPECT_EQ(rows.back().at(0), "S65535");

  add_bills(1, "2026-12-12");
  r = export_bills_to_xls(*conn_, "2026-12-12", "2026-12-12", place_);
  EXPECT_EQ(r.status, ExportStatus::RowsMissing);
  EXPECT_EQ(r.message, kExportRowsFailed);
  EXPECT_FALSE(r.system_box);
  EXPECT_EQ(r.rows, kMaxExportRows);
  rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 65536u);
  EXPECT_EQ(rows.back().at(0), "S65535");
}

}  // namespace

namespace {

// Only bills of the place's date count: 23:59:59 on the day before is left out, and 00:00:00 on
// the day is kept.
TEST_F(XlsExports, ReportMailBillsAreTodaysOnly) {
  add_bill({"1", "A1", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "49.00", "甲", "2026-12-11 23:59:59"},
           "2026-12-11");
  add_bill({"2", "A2", "1", "0", "1", "0", "0", "0", "0", "0-1-0", "59.00", "乙", "2026-12-12 00:00:00"},
           "2026-12-12");
  const ExportResult r = export_todays_bills_xls(*conn_, place_);
  ASSERT_TRUE(r.ok());
  const auto rows = sheet_texts(r.path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].at(0), "2");
  EXPECT_EQ(r.path, bills_file_);
}

TEST(XlsExportList, ListsXlsFilesOfZdByNameWithFullPaths) {
  const QTemporaryDir dir;
  // A place without a zd folder lists nothing.
  EXPECT_TRUE(list_exported_workbooks(dir.path()).empty());
  // A folder named like a workbook must not be listed.
  QDir().mkpath(dir.path() + "/zd/sub.xls");
  for (const char* name : {"2026-12-12.xls", "2026-12-01.xls", "B.XLS", "x.xlsx", "notes.txt", "a.xls.xls", "账单.Xls"})
    write_file(dir.path() + "/zd/" + QString::fromUtf8(name), "x");
  QStringList captions, paths;
  for (const auto& w : list_exported_workbooks(dir.path())) {
    captions << w.caption;
    paths << w.path;
  }
  // Matches .xls in any letter case, not .xlsx or .txt. The caption is the text before the first
  // dot, so a.xls.xls gives a. The order is by name, with B before a as in code-point order.
  EXPECT_EQ(captions, QStringList({"2026-12-01", "2026-12-12", "B", "a", "账单"}));
  EXPECT_EQ(paths, QStringList({dir.path() + "/zd/2026-12-01.xls", dir.path() + "/zd/2026-12-12.xls",
                                dir.path() + "/zd/B.XLS", dir.path() + "/zd/a.xls.xls",
                                dir.path() + "/zd/账单.Xls"}));
}

}  // namespace
