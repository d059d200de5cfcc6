/*
 * Exercises the ledger pages (shift hand-over, bills, journal) and the calendar pop-up they share,
 * inside a real main window, logged in as admin with the clock fixed at 2014-05-24 21:30. Rows are
 * seeded straight into 交班, 账单, 日记账, 酒水账单 and 商品. Tests then click the pages' buttons and cells,
 * let `answers` play the expected dialogs and messages, and check both the lists and the tables. A
 * second connection from `database->connect()` plays another terminal that changes rows between
 * what a page shows and what it acts on.
 */
#include <algorithm>

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "backoffice/ledger/bill_detail_window.h"
#include "backoffice/ledger/bills_page.h"
#include "backoffice/ledger/date_picker.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/ledger/journal_page.h"
#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/ledger/shift_page.h"
#include "core/kit/list_view.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/database_worker.h"
#include "core/state/program_clock.h"
#include "link_catcher.h"
#include "program_fixture.h"
#include "ui_BillDetailWindow.h"
#include "ui_BillsPage.h"
#include "ui_JournalEntryWindow.h"
#include "ui_JournalPage.h"
#include "ui_MainWindow.h"
#include "ui_ShiftPage.h"

namespace {

// The ledger pages in the real main window, on the admin's login, at 2014-05-24 21:30.
class LedgerPages : public ProgramTest {
 protected:
  // Only the ledger pages are registered, and the window is created and shown here, so every test
  // starts from the same window.
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    clear_main_window_registrations();
    register_ledger_pages();
    set_program_clock([] { return QDateTime::fromString("2014-05-24 21:30:00", "yyyy-MM-dd HH:mm:ss"); });
    window = new MainWindow;
    window->show();
  }
  // The window goes before the registrations and the clock are reset. Deferred deletes are then
  // delivered so that no page outlives the base fixture's teardown.
  void TearDown() override {
    delete window;
    set_program_clock({});
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  db::Connection& conn() { return *state().db_connection; }
  // Returns the first column of the query's first row as text.
  QString value(const QString& sql) { return first_value(conn(), sql); }
  // Opens the page through the window, then finds it among the window's children by type. A
  // missing page fails the test but still returns null, so callers ASSERT on it as well.
  template <typename Page>
  Page* open_page(MainPage value) {
    window->open_page(value);
    Page* page = window->findChild<Page*>();
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Each row is an open entry (交班状态 '0') by admin on the test's day. An empty string means no
  // income or no expense.
  void add_shift_row(const QString& income, const QString& expense) {
    ASSERT_TRUE(conn().run("insert into 交班 set 流水='20140524180000',桌号='A01',消费类型='消费金额',收入=?,支出=?,"
                           "操作员='admin',交班状态='0',时间='2014-05-24',详细时间='2014-05-24 18:00:00'",
                           {income, expense}));
  }
  // Every bill has 2 adults and 60.00 in cash, so the totals checked below are multiples of these.
  void add_bill(const QString& serial, const QString& table, const QString& day, const QString& settled) {
    ASSERT_TRUE(conn().run("insert into 账单 set 流水=?,桌号=?,人次='2',老人='0',成人='2',儿童='0',押金='0.00',"
                           "现金消费='60.00',操作员='admin',时间=?,结算=?,时间段='20-30-10'",
                           {serial, table, day, settled}));
  }
  // Clicks a cell of a list like the user does (row and column from 1).
  static void click_cell(QTableView* list, int row, int column) {
    // Row and column are counted from 1 and shifted to the model's 0-based indexes.
    const QRect cell = list->visualRect(list->model()->index(row - 1, column - 1));
    // An invalid rectangle means the cell is out of range or scrolled out of view.
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
  MainWindow* window = nullptr;
};

// ---- shift page ----

TEST_F(LedgerPages, ShiftPageHandsOverWhatItShows) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> rows;
    QString message;
    const char* journal;  // the income booked, nullptr for none
  };
  // No rows is refused. 10.00 − 10.50 is negative and refused. 1.80 − 0.36 − 1.44 nets 0.00 and is
  // still handed over. 100.00 + 28.50 books 128.50 as income.
  const Case cases[] = {
      {{}, "交班失败！没有可交班的项目,施主请回把！", nullptr},
      {{{"10.00", ""}, {"", "10.50"}}, "交班失败！现在是负数不可以交班.", nullptr},
      {{{"1.80", ""}, {"", "0.36"}, {"", "1.44"}}, "交班成功！账目会填写到日记账栏目里", "0.00"},
      {{{"100.00", ""}, {"28.50", ""}}, "交班成功！账目会填写到日记账栏目里", "128.50"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(conn().run("delete from 交班") && conn().run("delete from 日记账"));
    for (const auto& [in, out] : c.rows) add_shift_row(in, out);
    ShiftPage* page = open_page<ShiftPage>(MainPage::Shift);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->form()->交班_用户标签->text(), "欢迎 【admin】 用户归来");
    EXPECT_EQ(list_row_count(window->findChild<ShiftPage*>()->list()), static_cast<int>(c.rows.size()));
    answers->expect_message(c.message);
    page->form()->交班按钮->click();
    answers->verify();
    // On success the journal gets the net as income, the list empties and the totals read zero. On
    // refusal nothing is booked and every row stays open.
    if (c.journal) {
      EXPECT_EQ(value("select 收入 from 日记账"), c.journal);
      EXPECT_EQ(list_row_count(window->findChild<ShiftPage*>()->list()), 0);
      EXPECT_EQ(page->form()->交班_标签->text(), "收入：【0.00】；    支出：【0.00】；   合计金额：【0.00】");
    } else {
      EXPECT_EQ(value("select count(*) from 日记账"), "0");
      EXPECT_EQ(value("select count(*) from 交班 where 交班状态='0'"), QString::number(c.rows.size()));
    }
  }
}

// A list the page could not read is not an empty one: the hand-over says why it cannot go on,
// and once the list reads again it is shown for the operator to check before handing over.
TEST_F(LedgerPages, ShiftPageWhoseListWasNotReadSaysWhyAndNeverNothingToHandOver) {
  add_shift_row("100.00", "");
  // A watch that reports false makes reads fail with the no-response message, so the page opens
  // with its list unread.
  conn().set_server_watch([] { return false; }, {});
  answers->expect_message("查询失败！\n数据库服务器没有回应");
  ShiftPage* page = open_page<ShiftPage>(MainPage::Shift);
  ASSERT_TRUE(page);
  answers->verify();
  // Refused because the list was never read, not because it is empty.
  answers->expect_message("交班失败！\n没有读到交班列表：数据库服务器没有回应");
  page->form()->交班按钮->click();
  answers->verify();
  // With the watch removed, the next click reads the list, finds it differs from the one never
  // read, and refreshes instead of handing over.
  conn().set_server_watch({}, {});
  answers->expect_message("交班失败！交班项目已有变动，列表已刷新，请核对后再交班。");
  page->form()->交班按钮->click();
  answers->verify();
  EXPECT_EQ(list_row_count(window->findChild<ShiftPage*>()->list()), 1);
  EXPECT_EQ(value("select count(*) from 日记账"), "0");
  // The third click hands over the row now shown.
  answers->expect_message("交班成功！账目会填写到日记账栏目里");
  page->form()->交班按钮->click();
  answers->verify();
  EXPECT_EQ(value("select 收入 from 日记账"), "100.00");
}

TEST_F(LedgerPages, ShiftPageRefusesRowsItDidNotShowAndRefills) {
  add_shift_row("100.00", "");
  ShiftPage* page = open_page<ShiftPage>(MainPage::Shift);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->form()->交班_标签->text(), "收入：【100.00】；    支出：【0.00】；   合计金额：【100.00】");
  auto other_terminal = database->connect();
  // Another terminal adds an open row after the page showed one. The hand-over refuses, refills
  // the list and shows totals of 100 + 20.
  ASSERT_TRUE(other_terminal->run("insert into 交班 set 收入='20.00',支出='',操作员='admin',交班状态='0'"));
  answers->expect_message("交班失败！交班项目已有变动，列表已刷新，请核对后再交班。");
  page->form()->交班按钮->click();
  answers->verify();
  EXPECT_EQ(list_row_count(window->findChild<ShiftPage*>()->list()), 2);
  EXPECT_EQ(page->form()->交班_标签->text(), "收入：【120.00】；    支出：【0.00】；   合计金额：【120.00】");
  EXPECT_EQ(value("select count(*) from 日记账"), "0");
}

TEST_F(LedgerPages, AHandOverGivesBackTheGoodsOfOrdersNothingHolds) {
  // Limited stock, so goods given back change 数量.
  ASSERT_TRUE(conn().run("update 设置 set 无限库存='否' where id=1"));
  ASSERT_TRUE(conn().run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',2,'0')"));
  // A dead terminal's order of 3 beers; a table's open bill keeps its line of 1.
  const QString today = program_now().toString("yyyyMMdd");
  // The first order's serial has no 账单 row, while the second's has an open bill.
  ASSERT_TRUE(conn().run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('啤酒','3','13.5',?,'1')",
                         {today + "100000"}));
  ASSERT_TRUE(conn().run("insert into 酒水账单 (名称,数量,单价,流水,商品编号) values ('啤酒','1','4.5',?,'1')",
                         {today + "100001"}));
  ASSERT_TRUE(conn().run("insert into 账单 (流水,结算) values (?,'0')", {today + "100001"}));
  add_shift_row("10.00", "");
  ShiftPage* page = open_page<ShiftPage>(MainPage::Shift);
  ASSERT_TRUE(page);
  answers->expect_message("交班成功！账目会填写到日记账栏目里");
  page->form()->交班按钮->click();
  answers->verify();
  // The stock is given back on a DatabaseWorker thread, so the test waits up to 10 s until no
  // worker is running.
  ASSERT_TRUE(QTest::qWaitFor([] { return DatabaseWorker::running() == 0; }, 10000)) << "given back off the window thread";
  // The 2 in stock plus the 3 of the order nothing holds give 5. That order's line is removed and
  // the held line stays.
  EXPECT_EQ(value("select 数量 from 商品 where id=1"), "5");
  EXPECT_EQ(value("select group_concat(流水) from 酒水账单"), today + "100001");
  EXPECT_EQ(value("select count(*) from 交班"), "1") << "booking nothing";
}

// ---- leaving a page ----

// The ledger pages list today anew whenever they are shown: left for another page, they hold no
// rows (a day's visits would otherwise stay in them unseen), and shown again they list the same.
TEST_F(LedgerPages, APageLeftLetsItsRowsGoAndListsThemAgainWhenShown) {
  add_shift_row("100.00", "");
  add_shift_row("", "5.00");
  add_bill("20140524180000", "A01", "2014-05-24", "1");
  ASSERT_TRUE(conn().run("insert into 日记账 set 摘要='交班',收入='95.00',操作员='admin',时间='2014-05-24'"));
  // Each case names a page, how to reach its list and the rows it shows today: 2 open shift rows,
  // 1 bill and 1 journal entry.
  const struct {
    MainPage page;
    QTableView* (*list)(MainWindow&);
    int rows;
  } cases[] = {{MainPage::Shift, [](MainWindow& w) { return w.findChild<ShiftPage*>()->list(); }, 2},
               {MainPage::Bills, [](MainWindow& w) { return w.findChild<BillsPage*>()->list(); }, 1},
               {MainPage::Journal, [](MainWindow& w) { return w.findChild<JournalPage*>()->list(); }, 1}};
  for (const auto& c : cases) {
    window->open_page(c.page);
    QTableView* list = c.list(*window);
    EXPECT_EQ(list_row_count(list), c.rows) << page_value(c.page);
    // Floor is simply some other page to leave for.
    window->open_page(MainPage::Floor);
    EXPECT_EQ(list_row_count(list), 0) << page_value(c.page);
    window->open_page(c.page);
    EXPECT_EQ(list_row_count(list), c.rows) << page_value(c.page);
    // Opening the page already shown must keep its rows rather than clear them.
    window->open_page(c.page);
    EXPECT_EQ(list_row_count(list), c.rows) << page_value(c.page) << " shown again in place";
  }
}

// ---- bills page ----

TEST_F(LedgerPages, BillsPageListsTodayAndOpensTheDetailOfColumnFourteen) {
  add_bill("20140524180000", "A01", "2014-05-24", "1");
  add_bill("20140524190000", "A02", "2014-05-24", "0");
  // B01 is dated the day before, so today's list leaves it out.
  add_bill("20140523120000", "B01", "2014-05-23", "1");
  BillsPage* page = open_page<BillsPage>(MainPage::Bills);
  ASSERT_TRUE(page);
  QTableView* list = window->findChild<BillsPage*>()->list();
  EXPECT_EQ(page->form()->账单_开始编辑框->text(), "2014-05-24");
  EXPECT_EQ(page->form()->账单_结束编辑框->text(), "2014-05-24");
  ASSERT_EQ(list_row_count(list), 2);
  // Two bills of 2 adults and 60.00 each give 4 persons and 120.00.
  EXPECT_EQ(page->form()->账单_标签->text(),
            "人次：【4】； 老人：【0】；  成人：【4】；  儿童：【0】；  未退押金：【0.00】；  合计金额：【120.00】");
  EXPECT_EQ(list->parentWidget(), page) << "the list lies in the page's form";

  // Columns 1 to 13 open nothing: any dialog would fail the test.
  for (int column : {1, 2, 13}) click_cell(list, 2, column);
  QString shown_serial;
  answers->expect_dialog("BillDetailWindow", [&shown_serial](QDialog& d) {
    auto& detail = static_cast<BillDetailWindow&>(d);
    shown_serial = detail.form()->后结算_流水标签->text() + " " + detail.windowTitle();
    // The handler rejects, so no detail window stays open.
    return int(QDialog::Rejected);
  });
  click_cell(list, 2, 14);
  answers->verify();
  // The detail window shows the serial in its label and the table in its title.
  EXPECT_EQ(shown_serial, "20140524190000 A02");
  // The unsettled bill is a selected row, and stays so after clicks on either row.
  click_cell(list, 1, 2);
  EXPECT_TRUE(list_row_shown_selected(list, 2));
  EXPECT_FALSE(list_row_shown_selected(list, 1));
}

// An exported workbook opens with the desktop's program; on a till without one the page names the
// file to open by hand instead of doing nothing.
TEST_F(LedgerPages, AnExportedWorkbookOpensOrIsNamedForOpeningByHand) {
  // An empty file in the zd folder under the run folder is enough to appear in the page's history
  // list.
  ASSERT_TRUE(QDir().mkpath(run_folder->file("zd")));
  const QString workbook = run_folder->file("zd/2014-05-24.xls");
  QFile file(workbook);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  BillsPage* page = open_page<BillsPage>(MainPage::Bills);
  ASSERT_TRUE(page);
  QListWidget* history = page->form()->账单_历史列表框;
  ASSERT_EQ(history->count(), 1);
  const auto click_first = [history] {
    QTest::mouseClick(history->viewport(), Qt::LeftButton, {}, history->visualItemRect(history->item(0)).center());
  };

  // While it is installed, LinkCatcher receives file URLs, so the first click is recorded and
  // opens no program.
  LinkCatcher links;
  QDesktopServices::setUrlHandler("file", &links, "open");
  click_first();
  // Once the handler is removed, the second click is expected to end in the message that names the
  // workbook's path.
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(links.opened.size(), 1);
  EXPECT_EQ(links.opened[0], QUrl::fromLocalFile(workbook));

  answers->expect_message("无法打开文件：这台电脑上没有找到打开它的程序。请手动打开这个文件：\n" + workbook);
  click_first();
  answers->verify();
}

TEST_F(LedgerPages, BillsQueryChecksAndBindsTheTypedDates) {
  add_bill("20140523120000", "B01", "2014-05-23", "1");
  add_bill("20140503120000", "C01", "2014-05-03", "1");
  BillsPage* page = open_page<BillsPage>(MainPage::Bills);
  ASSERT_TRUE(page);
  QTableView* list = window->findChild<BillsPage*>()->list();
  struct Case {
    const char* start;
    const char* end;
    QString message;  // empty: the query runs
    int rows;
  };
  // Unpadded dates are accepted. A reversed range, a date followed by quoted text and an empty end
  // are each refused with a message, leaving the last list of 1 row in place. The quoted text is
  // refused as no valid date.
  const Case cases[] = {
      {"2014-5-3", "2014-5-23", "", 2},
      {"2014-05-23", "2014-05-24", "", 1},
      {"2014-05-24", "2014-05-23", "[截止日期]不能小于[开始日期]", 1},
      {"2014-05-01' or '1'='1", "2014-05-31", "开始日期不是有效日期，请按 2014-05-24 的格式填写", 1},
      {"2014-05-01", "", "结束日期不是有效日期，请按 2014-05-24 的格式填写", 1},
  };
  for (const Case& c : cases) {
    page->form()->账单_开始编辑框->setText(c.start);
    page->form()->账单_结束编辑框->setText(c.end);
    if (!c.message.isEmpty()) answers->expect_message(c.message);
    page->form()->账单_查询按钮->click();
    answers->verify();
    EXPECT_EQ(list_row_count(list), c.rows) << c.start << " " << c.end;
  }
}

// ---- journal page ----

TEST_F(LedgerPages, JournalPageShowsTodayAgainAfterAnEntry) {
  // An old entry outside today's date, so the page first shows nothing.
  ASSERT_TRUE(conn().run("insert into 日记账 set 摘要='旧账',收入='5.00',操作员='admin',时间='2014-05-01'"));
  JournalPage* page = open_page<JournalPage>(MainPage::Journal);
  ASSERT_TRUE(page);
  QTableView* list = window->findChild<JournalPage*>()->list();
  EXPECT_EQ(list_row_count(list), 0);
  page->form()->日记账_开始编辑框->setText("2014-5-1");
  page->form()->日记账_结束编辑框->setText("2014-5-2");
  page->form()->日记账_查询按钮->click();
  ASSERT_EQ(list_row_count(list), 1);
  EXPECT_EQ(page->form()->日记账_标签->text(), "收入：【5.00】； 支出：【0.00】；  合计：【5.00】");

  // The handler fills the entry window as a user would and clicks add inside it. The success
  // message is expected from within that click.
  answers->expect_dialog("JournalEntryWindow", [this](QDialog& d) {
    auto& entry = static_cast<JournalEntryWindow&>(d);
    entry.form()->支出单选框->setChecked(true);
    entry.form()->日记账_金额编辑框->setText("30.05");
    entry.form()->日记账_摘要编辑框->setText("买菜");
    answers->expect_message("添加成功");
    entry.form()->日记账_添加按钮->click();
    return entry.result();
  });
  page->form()->日记账_添加账目按钮->click();
  answers->verify();
  // After the entry the page lists today again rather than the range typed before, so only 买菜
  // shows, with totals of −30.05.
  ASSERT_EQ(list_row_count(list), 1);
  EXPECT_EQ(list_cell(list, 1, 2), "买菜");
  EXPECT_EQ(page->form()->日记账_标签->text(), "收入：【0.00】； 支出：【30.05】；  合计：【-30.05】");

  page->form()->日记账_开始编辑框->setText("2014-05-25");
  page->form()->日记账_结束编辑框->setText("2014-05-24");
  // A reversed range is refused and the list keeps its row.
  answers->expect_message("[截止日期]不能小于[开始日期]");
  page->form()->日记账_查询按钮->click();
  answers->verify();
  EXPECT_EQ(list_row_count(list), 1);
}

// ---- calendar ----

TEST_F(LedgerPages, EachDateButtonFillsItsBox) {
  JournalPage* journal = open_page<JournalPage>(MainPage::Journal);
  BillsPage* bills = open_page<BillsPage>(MainPage::Bills);
  ASSERT_TRUE(bills);
  // One calendar serves both pages' date buttons.
  ASSERT_EQ(window->findChildren<DatePicker*>().size(), 1);
  DatePicker* picker = window->findChild<DatePicker*>();
  ASSERT_TRUE(journal && picker);
  QGroupBox* calendar = window->form()->日历_分组框;
  QTableView* days = window->form()->日历_列表框;
  struct Case {
    MainPage page;
    QPushButton* button;
    QLineEdit* box;
    QString tag;
  };
  // The bills page's date buttons carry object names beginning with 日记账_ and are found by name.
  // Each button sets its own tag on the shared picker.
  const Case cases[] = {
      {MainPage::Bills, window->findChild<QPushButton*>("日记账_开始日期"), bills->form()->账单_开始编辑框, "rjzks"},
      {MainPage::Bills, window->findChild<QPushButton*>("日记账_结束日期"), bills->form()->账单_结束编辑框, "rjzjs"},
      {MainPage::Journal, journal->form()->日记账_开始日期按钮, journal->form()->日记账_开始编辑框, "rjzks1"},
      {MainPage::Journal, journal->form()->日记账_结束日期按钮, journal->form()->日记账_结束编辑框, "rjzjs2"},
  };
  for (const Case& c : cases) {
    window->open_page(c.page);
    ASSERT_TRUE(c.button);
    // The box is cleared so that the checks see only what the calendar writes.
    c.box->clear();
    c.button->click();
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_EQ(picker->tag(), c.tag);
    EXPECT_EQ(window->form()->年标签->text(), "2014");
    EXPECT_EQ(window->form()->月标签->text(), "5");
    // May 2014 begins on a Thursday: the first cells are empty and ignored.
    click_cell(days, 1, 1);
    EXPECT_TRUE(calendar->isVisible());
    EXPECT_TRUE(c.box->text().isEmpty());
    click_cell(days, 2, 4);  // Wednesday the 7th
    EXPECT_EQ(c.box->text(), "2014-05-07");
    // Picking a day writes it into the box and closes the calendar.
    EXPECT_FALSE(calendar->isVisible());
  }
  // The start button places the calendar under itself, the end button under the end box.
  window->open_page(MainPage::Bills);
  QWidget* area = calendar->parentWidget();
  QPushButton* start = window->findChild<QPushButton*>("日记账_开始日期");
  start->click();
  // The calendar sits at the start button's bottom-left corner, in the coordinates of the
  // calendar's parent.
  EXPECT_EQ(calendar->pos(), start->mapTo(area, QPoint(0, start->height())));
  QPushButton* end = window->findChild<QPushButton*>("日记账_结束日期");
  end->click();
  // For the end button, the calendar sits below the end box's left edge, one button height down.
  EXPECT_EQ(calendar->pos(), bills->form()->账单_结束编辑框->mapTo(area, QPoint(0, end->height())));
}

TEST_F(LedgerPages, TheCalendarHeaderReadsYearThenMonthOverAnOpaqueGround) {
  open_page<BillsPage>(MainPage::Bills);
  window->findChild<QPushButton*>("日记账_开始日期")->click();
  QGroupBox* calendar = window->form()->日历_分组框;
  ASSERT_TRUE(calendar->isVisible());
  // The page's totals line lies under the pop-up; it must not show through.
  EXPECT_TRUE(calendar->autoFillBackground());
  EXPECT_EQ(window->form()->标签EX27->text(), "    年  月");
  // Only the header's own visible labels, read from left to right by their x positions.
  QList<QLabel*> shown;
  for (QLabel* label : calendar->findChildren<QLabel*>())
    if (label->isVisible() && label->parentWidget() == calendar) shown << label;
  std::sort(shown.begin(), shown.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
  QStringList texts;
  for (QLabel* label : shown) texts << label->text();
  EXPECT_EQ(texts, QStringList({"2014", "年", "5", "月"}));
  // Every header control gets its whole text and stays inside the pop-up.
  for (QWidget* w : calendar->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->parentWidget() != calendar || w == window->form()->日历_列表框) continue;
    if (auto* button = qobject_cast<QPushButton*>(w))
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
          << w->objectName().toStdString();
    else
      EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->objectName().toStdString();
    EXPECT_TRUE(calendar->rect().contains(w->geometry())) << w->objectName().toStdString();
  }
  // Neighbouring labels do not overlap.
  for (int i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1]->geometry().right(), shown[i]->x());
}

TEST_F(LedgerPages, CalendarSteppingWrapsAndResizes) {
  open_page<BillsPage>(MainPage::Bills);
  DatePicker* picker = window->findChild<DatePicker*>();
  ASSERT_TRUE(picker);
  QLabel* year = window->form()->年标签;
  QLabel* month = window->form()->月标签;
  QTableView* days = window->form()->日历_列表框;
  window->findChild<QPushButton*>("日记账_开始日期")->click();
  // Weeks start on Sunday, with seven columns 25 wide.
  EXPECT_EQ(list_model(days)->headers(), QStringList({"日", "一", "二", "三", "四", "五", "六"}));
  for (int column = 1; column <= 7; ++column) EXPECT_EQ(list_given_width(days, column), 25);
  // May 2014 runs 1–3, 4–10, 11–17, 18–24 and 25–31, which makes five rows.
  EXPECT_EQ(list_row_count(days), 5);  // May 2014
  year->setText("2015");
  month->setText("3");
  window->form()->月减->click();  // February 2015 begins on a Sunday
  EXPECT_EQ(month->text(), "2");
  // 28 days starting on a Sunday fill exactly four rows, and the first cell holds the 1st.
  EXPECT_EQ(list_row_count(days), 4);
  EXPECT_EQ(list_cell(days, 1, 1), "1");
  const int calendar_height = window->form()->日历_分组框->height();
  month->setText("1");
  // Stepping back from January wraps the month to 12 while the year label stays 2015. December
  // 2015 needs five rows against February's four, and the calendar grows by 20 for the extra row.
  window->form()->月减->click();
  EXPECT_EQ(month->text(), "12");
  EXPECT_EQ(year->text(), "2015");
  EXPECT_EQ(window->form()->日历_分组框->height(), calendar_height + 20);
  // Stepping forward from December wraps to 1, again with the year unchanged.
  window->form()->月加->click();
  EXPECT_EQ(month->text(), "1");
  EXPECT_EQ(year->text(), "2015");
  year->setText("2050");
  // The year wraps from 2050 up to 1900, and from 1900 down to 2050.
  window->form()->年加->click();
  EXPECT_EQ(year->text(), "1900");
  window->form()->年减->click();
  EXPECT_EQ(year->text(), "2050");

  // A month of six weeks shows all six.
  year->setText("2015");
  month->setText("9");
  // August 2015 starts on a Saturday, so its 31 days span six rows.
  window->form()->月减->click();  // August 2015
  ASSERT_EQ(list_row_count(days), 6);
  // The layout is activated so the view has its final size before the last row is measured.
  window->form()->日历_分组框->layout()->activate();
  const int last = list_row_count(days) - 1;
  // The last row ends inside the viewport, so no week is cut off.
  EXPECT_LE(days->rowViewportPosition(last) + days->rowHeight(last), days->viewport()->height());
}

}  // namespace
