/*
 * Drives the back office's ledger windows through their widgets against a test database: the
 * journal-entry dialog's checks and stored rows, the day's bill list with its marks and totals,
 * and the bill detail window's fields, state label and reprint. Each test logs in as admin with
 * the program clock pinned to one moment, so every stored day and time column is known in advance.
 * answers records the message boxes a click must raise, and verify() checks that they all came.
 * Bills and their items are inserted directly with SQL through add_bill and add_item.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "backoffice/ledger/bill_detail_window.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/stores/back_office_state.h"
#include "core/kit/list_view.h"
#include "core/state/program_clock.h"
#include "frontdesk/stores/front_desk_state.h"
#include "program_fixture.h"
#include "receipt_printer.h"
#include "ui_BillDetailWindow.h"
#include "ui_JournalEntryWindow.h"

namespace {

class LedgerWindows : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    // The clock is pinned after login, so the journal's 时间 and 详细时间 columns and the date box all
    // come from this one value.
    set_program_clock([] { return QDateTime::fromString("2014-05-24 21:30:00", "yyyy-MM-dd HH:mm:ss"); });
  }
  void TearDown() override {
    // Clears the pinned clock before the base fixture tears down, so it does not reach later
    // tests.
    set_program_clock({});
    ProgramTest::TearDown();
  }
  db::Connection& conn() { return *state().db_connection; }
  // Results are compared as text, e.g. "0" for a count over an empty table.
  QString value(const QString& sql) { return first_value(conn(), sql); }

  // Every bill gets the same figures: 3 people (one of each kind), deposit 50.00 and cash spend
  // 128.50. Only the serial, table, settled flag, price triple and day vary, so list totals are
  // multiples of these.
  void add_bill(const QString& serial, const QString& table, const QString& settled, const QString& prices,
                const QString& day = "2014-05-24") {
    ASSERT_TRUE(conn().run(
        "insert into 账单 set 流水=?,桌号=?,人次='3',老人='1',成人='1',儿童='1',押金='50.00',现金消费='128.50',"
        "操作员='admin',交班状态='0',时间=?,餐具='6.00',酒水='12.50',成老童='110.00',结算=?,时间段=?,"
        "详细时间='2014-05-24 18:00:00',锅底=20,备注='现金结算',清台备注=''",
        {serial, table, day, settled, prices}))
        << conn().last_error().toStdString();
  }
  // An item is tied to its bill only by the serial; a row under another serial must not show in
  // that bill's detail.
  void add_item(const QString& serial, const QString& name, const QString& count, const QString& amount) {
    ASSERT_TRUE(conn().run("insert into 酒水账单 set 流水=?,名称=?,数量=?,单价=?,商品编号='1',时间='2014-05-24'",
                           {serial, name, count, amount}));
  }
};

// ---- journal entries ----

TEST_F(LedgerWindows, JournalEntriesAreCheckedAndStored) {
  // income and expense are both null for a refused amount; otherwise they hold the texts expected
  // in the stored row, "" for the side not written.
  struct Case {
    const char* amount;
    bool income_ticked;
    bool expense_ticked;
    QString message;
    const char* income;   // stored, nullptr when nothing is written
    const char* expense;
  };
  const Case cases[] = {
      {"12.5", true, false, "添加成功", "12.50", ""},
      {"30", false, true, "添加成功", "", "30.00"},
      // Neither choice made: an expense.
      {"8.8", false, false, "添加成功", "", "8.80"},
      {"", true, false, "请添加金额", nullptr, nullptr},
      {"abc", true, false, "金额必须是数字，例如 12.50", nullptr, nullptr},
      {"-5", false, true, "金额不能是负数，支出请选择“支出选择”", nullptr, nullptr},
      {"1.005", true, false, "金额最多两位小数", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty journal, so the one stored row can be read back with a bare
    // select.
    ASSERT_TRUE(conn().run("delete from 日记账"));
    int refreshed = 0;
    // The callback counts refreshes; a refused amount or a failed insert must leave it at 0.
    JournalEntryWindow w([&refreshed] { ++refreshed; });
    w.show();
    // The date box is disabled and shows the pinned day.
    EXPECT_FALSE(w.form()->日记账_日期编辑框->isEnabled());
    EXPECT_EQ(w.form()->日记账_日期编辑框->text(), "2014-05-24");
    w.form()->收入单选框->setChecked(c.income_ticked);
    w.form()->支出单选框->setChecked(c.expense_ticked);
    w.form()->日记账_金额编辑框->setText(c.amount);
    // The quotes and the backslash must come back unchanged, which shows the summary is bound as a
    // parameter rather than pasted into the SQL.
    w.form()->日记账_摘要编辑框->setText("买菜 'O''Neil' \\");
    answers->expect_message(c.message);
    QTest::mouseClick(w.form()->日记账_添加按钮, Qt::LeftButton);
    answers->verify();
    // A null income marks a refused case: no row, the window stays open and nothing is refreshed.
    if (!c.income) {
      EXPECT_EQ(value("select count(*) from 日记账"), "0") << c.amount;
      EXPECT_TRUE(w.isVisible()) << "a refused amount keeps the window open: " << c.amount;
      EXPECT_EQ(refreshed, 0);
      continue;
    }
    auto row = conn().query("select * from 日记账");
    ASSERT_TRUE(row && row->size() == 1) << c.amount;
    const db::Row& e = row->rows.front();
    // Amounts are stored with two decimals, e.g. "12.5" is read back as 12.50 and "8.8" as 8.80.
    EXPECT_EQ(e["收入"], c.income);
    EXPECT_EQ(e["支出"], c.expense);
    EXPECT_EQ(e["摘要"], "买菜 'O''Neil' \\");
    EXPECT_EQ(e["操作员"], "admin");
    EXPECT_EQ(e["时间"], "2014-05-24");
    EXPECT_EQ(e["详细时间"], "2014-05-24 21:30:00");
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(w.isVisible()) << "closes after an entry";
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
}

// Summaries the column cannot hold are refused before any insert: characters it cannot store, or
// more than 255 characters. 255 copies of one Chinese character pass, so the limit counts
// characters, not bytes.
TEST_F(LedgerWindows, JournalTextsAColumnCannotKeepAreRefusedBeforeWriting) {
  const struct Case {
    QString summary;
    QString message;  // empty: written as typed
  } cases[] = {
      {QString::fromUtf8("😀"), "摘要含有不能保存的字符：😀"},
      {QString::fromUtf8("한국"), "摘要含有不能保存的字符：한국"},
      {QString(256, QChar(0x83DC)), "摘要的内容太长，最多255个字符"},
      {QString(255, QChar(0x83DC)), ""},
      {QString::fromUtf8("運 % _ \\ '"), ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(conn().run("delete from 日记账"));
    JournalEntryWindow w({});
    w.show();
    w.form()->日记账_金额编辑框->setText("10");
    w.form()->日记账_摘要编辑框->setText(c.summary);
    // An empty message means the row must be written as typed, so the success box is expected
    // instead.
    answers->expect_message(c.message.isEmpty() ? QString("添加成功") : c.message);
    w.form()->日记账_添加按钮->click();
    answers->verify();
    EXPECT_EQ(value("select count(*) from 日记账"), c.message.isEmpty() ? "1" : "0") << c.message.toStdString();
    if (c.message.isEmpty()) {
      EXPECT_EQ(value("select 摘要 from 日记账"), c.summary);
    }
  }
  // The day is a text of its column too.
  JournalEntryWindow w({});
  w.show();
  w.form()->日记账_金额编辑框->setText("10");
  // 51 digits is one over the date column's 50-character limit; the box is only disabled, so
  // setText still reaches the check.
  w.form()->日记账_日期编辑框->setText(QString(51, '1'));
  answers->expect_message("日期的内容太长，最多50个字符");
  w.form()->日记账_添加按钮->click();
}

// With 选择框EX1 ticked, each click adds a row and the window stays open with its boxes kept, so
// three clicks store three rows of 10.00.
TEST_F(LedgerWindows, ContinuousEntryKeepsTheWindowAndItsBoxes) {
  JournalEntryWindow w({});
  w.show();
  w.form()->选择框EX1->setChecked(true);
  w.form()->收入单选框->setChecked(true);
  w.form()->日记账_金额编辑框->setText("10");
  w.form()->日记账_摘要编辑框->setText("零钱");
  for (int i = 0; i < 3; ++i) {
    answers->expect_message("添加成功");
    w.form()->日记账_添加按钮->click();
  }
  answers->verify();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.form()->日记账_金额编辑框->text(), "10");
  EXPECT_EQ(w.form()->日记账_摘要编辑框->text(), "零钱");
  EXPECT_EQ(value("select count(*) from 日记账 where 收入='10.00'"), "3");
}

TEST_F(LedgerWindows, AFailedJournalInsertIsReportedAndCloses) {
  // The trigger makes every insert fail with its own text. The window shows that text under the
  // failure line, closes as rejected and does not refresh.
  ASSERT_TRUE(conn().run("create trigger no_journal before insert on 日记账 for each row "
                         "signal sqlstate '45000' set message_text = 'closed'"));
  int refreshed = 0;
  JournalEntryWindow w([&refreshed] { ++refreshed; });
  w.show();
  w.form()->日记账_金额编辑框->setText("5");
  answers->expect_message("添加失败\nclosed");
  w.form()->日记账_添加按钮->click();
  answers->verify();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), QDialog::Rejected);
  EXPECT_EQ(refreshed, 0);
}

// ---- bills list ----

TEST_F(LedgerWindows, BillListMarksUnsettledBillsAndKeepsIdsAndTotals) {
  // Three bills of the pinned day, with settled flags "1", "0" and empty, and one from the day
  // before that the day query must skip.
  add_bill("20140524180000", "A01", "1", "20-30-10");
  add_bill("20140524181500", "A02", "0", "20-30-10");
  add_bill("20140524183000", "A03", "", "20-30-10");
  add_bill("20140523120000", "B01", "0", "20-30-10", "2014-05-23");
  QTableView list;
  const QStringList fields = {"流水", "桌号", "人次", "老人", "成人", "儿童", "押金",
                              "餐具", "酒水", "成老童", "现金消费", "操作员", "详细时间"};
  // The extra column after the 13 fields holds the reprint link, which makes it column 14 when
  // counting from 1.
  list_set_columns(&list, QStringList(fields) << "详情补打");
  auto fill = fill_bill_list(read_bills_of_day(conn(), "2014-05-24", bill_list_columns(fields)), &list);
  ASSERT_TRUE(fill);
  ASSERT_EQ(list_row_count(&list), 3);
  // The totals add the day's three bills: 3 × 3 people gives 9, 3 × 50.00 gives 150.00 in deposits
  // and 3 × 128.50 gives 385.50.
  EXPECT_EQ(bill_totals_text(fill->totals),
            "人次：【9】； 老人：【3】；  成人：【3】；  儿童：【3】；  未退押金：【150.00】；  合计金额：【385.50】");
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(list_cell(&list, r, 14), "详情补打");
    // Row 1, settled with "1", is not marked; rows 2 and 3, with "0" and an empty flag, are both
    // shown as unsettled.
    EXPECT_EQ(list_row_shown_selected(&list, r), r != 1) << "row " << r;
  }
  // Each row's hidden id must lead back to the bill whose serial sits in column 1.
  for (int r = 1; r <= 3; ++r)
    EXPECT_EQ(value("select 流水 from 账单 where id=" + bill_list_id(&list, r)), list_cell(&list, r, 1)) << "row " << r;

  // A range query with the typed dates bound; a failing query leaves the list as it was.
  auto range = fill_bill_list(read_bills_in_range(conn(), "2014-05-23", "2014-05-23", bill_list_columns(fields)), &list);
  ASSERT_TRUE(range);
  EXPECT_EQ(list_row_count(&list), 1);
  // A query on a missing table returns no fill and leaves the previous one-row contents in place.
  EXPECT_FALSE(fill_bill_list(db::read_list(conn(), "没有这张表", bill_list_columns(fields)), &list));
  EXPECT_EQ(list_row_count(&list), 1);
  EXPECT_EQ(list_cell(&list, 1, 2), "B01");
}

// ---- bill detail ----

TEST_F(LedgerWindows, BillDetailShowsTheBillAndItsItems) {
  add_bill("20140524180000", "A01", "1", "20-30-10");
  add_item("20140524180000", "可乐", "2", "6");
  add_item("20140524180000", "雪碧", "1", "3.5");
  add_item("20140524999999", "别的桌", "1", "1");
  const QString id = value("select id from 账单 where 流水='20140524180000'");
  // The window is opened with serial, table and id, and the table becomes its title.
  BillDetailWindow w({"20140524180000", "A01", id});
  w.show();
  const Ui::BillDetailWindow* f = w.form();
  EXPECT_EQ(w.windowTitle(), "A01");
  EXPECT_EQ(f->后结算_流水标签->text(), "20140524180000");
  EXPECT_EQ(f->后结算_老人编辑框->text(), "1");
  EXPECT_EQ(f->后结算_成人人数标签->text(), "1");
  EXPECT_EQ(f->后结算_人员价格标签->text(), "110.00");
  EXPECT_EQ(f->后结算_酒水锅底价格标签->text(), "12.50");
  EXPECT_EQ(f->后结算_押金标签->text(), "50.00");
  EXPECT_EQ(f->后结算_餐具合计标签->text(), "6.00");
  // 锅底 is stored as 20 and shown with two decimals, as 20.00.
  EXPECT_EQ(f->锅底费用标签->text(), "20.00");
  EXPECT_EQ(f->后结算_合计标签->text(), "128.50");
  EXPECT_EQ(f->备注标签->text(), "现金结算");
  EXPECT_EQ(f->操作员标签->text(), "操作员：admin");
  // The price triple "20-30-10" gives the elder, adult and child prices: 20 and 10 appear in
  // labels, and 30 is kept in back_office_state.
  EXPECT_EQ(f->后结算_老人价格标签->text(), "老人20元一位");
  EXPECT_EQ(f->后结算_儿童价格标签->text(), "儿童10元一位");
  EXPECT_EQ(f->备注标签1->text(), "合计金额 ≠ 应收金额、是正常的 | 应收 减去 押金 = 合计金额 ");
  EXPECT_EQ(back_office_state().detail_adult_price, "30");
  QTableView* items = f->临时商品列表框;
  ASSERT_EQ(list_row_count(items), 2);
  EXPECT_EQ(list_model(items)->headers(), QStringList({"编号", "名称", "数量", "价格"}));
  // Column 1 holds the item id and is hidden by a width of zero.
  EXPECT_EQ(list_column_width(items, 1), 0);
  // Only the two items of this serial are listed, with prices shown as 6.00 and 3.50.
  EXPECT_EQ(list_cell(items, 1, 2), "可乐");
  EXPECT_EQ(list_cell(items, 1, 4), "6.00");
  EXPECT_EQ(list_cell(items, 2, 4), "3.50");
}

// The state label depends on the consumption mode and both remarks. When paying afterwards, a
// remark alone means settled; when paying first, only a clear-table remark does.
TEST_F(LedgerWindows, BillDetailStateFollowsTheCurrentMode) {
  struct Case {
    const char* mode;
    const char* remark;
    const char* clear_remark;
    const char* shown;
  };
  const Case cases[] = {
      {"后结算", "现金结算", "", "已经结算"},
      {"后结算", "", "", "正在使用中"},
      // Paying first, a settled table is in use until it is cleared.
      {"先结算", "现金结算", "", "正在使用中"},
      {"先结算", "现金结算", "退押金50", "已经结算"},
  };
  add_bill("20140524180000", "A01", "1", "20-30-10");
  for (const Case& c : cases) {
    // The update has no where clause: the single bill is rewritten for each case.
    ASSERT_TRUE(conn().run("update 账单 set 备注=?,清台备注=?", {c.remark, c.clear_remark}));
    state().settings_row.消费模式 = c.mode;
    BillDetailWindow w({"20140524180000", "A01", ""});
    EXPECT_EQ(w.form()->状态标签->text(), c.shown) << c.mode << " " << c.remark << " " << c.clear_remark;
    EXPECT_EQ(w.form()->清台备注标签->text(), c.clear_remark);
  }
}

TEST_F(LedgerWindows, ReprintReachesThePrinterWithThisBillsPricesOnly) {
  // The recording printer takes the place of the real one, so each reprint becomes a job whose
  // text and copies can be read.
  auto recording = std::make_unique<RecordingReceiptPrinter>();
  RecordingReceiptPrinter* printer = recording.get();
  front_desk_state().receipt_printer = std::move(recording);
  state().settings_row.模板 = "桌号：$桌号$\r\n$编号$\r\n$报表$老人价格：$老人价格$\r\n合计：$合计$";
  state().settings_row.打印 = "否|0|否|0|否|0";  // the options do not govern the reprint
  add_bill("20140524180000", "A01", "1", "20-30-10");
  add_item("20140524180000", "可乐", "2", "6");
  // The second bill has an empty price field.
  add_bill("20140524190000", "A02", "1", "");
  {
    // The window lives inside a block, so it is destroyed before its print job is checked.
    BillDetailWindow w({"20140524180000", "A01", ""});
    w.show();
    w.form()->补打按钮->click();
    EXPECT_FALSE(w.isVisible()) << "the reprint closes the detail";
  }
  ASSERT_EQ(printer->jobs().size(), 1);
  EXPECT_EQ(printer->jobs()[0].copies, 1);
  const QString text = printer->jobs()[0].text;
  // $报表$ expands to the item lines, and the elder price 20 comes from this bill's own triple.
  EXPECT_TRUE(text.startsWith("桌号：A01\r\n20140524180000\r\n可乐      2     6.00\r\n老人价格：20")) << text.toStdString();
  {
    // A bill without its prices reprints none, not the previous bill's.
    BillDetailWindow w({"20140524190000", "A02", ""});
    // With no prices, the elder label holds no number.
    EXPECT_EQ(w.form()->后结算_老人价格标签->text(), "人");
    w.form()->补打按钮->click();
  }
  ASSERT_EQ(printer->jobs().size(), 2);
  // The elder price is printed empty rather than keeping 20 from the bill shown before.
  EXPECT_TRUE(printer->jobs()[1].text.contains("老人价格：\r\n")) << printer->jobs()[1].text.toStdString();

  // Once the printer fails, its message is shown in a box.
  printer->set_failure(kNoPrinterMessage);
  BillDetailWindow w({"20140524180000", "A01", ""});
  answers->expect_message(kNoPrinterMessage);
  w.form()->补打按钮->click();
  answers->verify();
}

// With the items table dropped, opening the detail reports the read failure and lists no items,
// yet the bill's own labels are still filled, e.g. the total 128.50.
TEST_F(LedgerWindows, AnUnreadableBillIsReported) {
  ASSERT_TRUE(conn().run("drop table 酒水账单"));
  add_bill("20140524180000", "A01", "1", "20-30-10");
  answers->expect_message_starting("读取账单失败！");
  BillDetailWindow w({"20140524180000", "A01", ""});
  answers->verify();
  EXPECT_EQ(list_row_count(w.form()->临时商品列表框), 0);
  EXPECT_EQ(w.form()->后结算_合计标签->text(), "128.50");
}

}  // namespace
