/*
 * Drives the settings window's tool pages with real clicks on a shown window. The pages cover
 * printer choice, receipt templates, backup, restore, purge, initialisation, the prize-draw
 * counter and folder, and the mail test. The fixture logs in as admin, can install a recording
 * receipt printer into the front-desk state, opens the window on a page and finds controls by
 * object name. answers records every message and question box; each expected one is registered
 * before the click that raises it. Backup, restore and the mail login run while the window keeps
 * serving events, so tests wait on the count of shown messages rather than on the click returning.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QUrl>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <functional>

#include "backoffice/maintenance_progress.h"
#include "backoffice/settings/settings_window.h"
#include "backoffice/stores/database_backup.h"
#include "backoffice/stores/database_purge.h"
#include "backoffice/stores/mail_report.h"
#include "backoffice/stores/printer_choice.h"
#include "backoffice/stores/prize_draw_tools.h"
#include "core/shell/login_window.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_window.h"
#include "core/shell/settings_window_hooks.h"
#include "fake_smtp_server.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/stores/front_desk_state.h"
#include "helpers.h"
#include "ini_file.h"
#include "program_fixture.h"
#include "silent_listener.h"
#include "smtp_route.h"
#include "test_helpers.h"

namespace {

// A printer system that says yes to a change of the default but keeps the old one.
class StubbornPrinters : public RecordingReceiptPrinter {
 public:
  // Returns true without calling the base, so the change is reported as done while the recorder's
  // default is left untouched.
  bool set_default_printer(const QString&) override { return true; }
};

// Receives what the program asks the desktop to open.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  // The name matches the method name given to QDesktopServices::setUrlHandler, which invokes it
  // with each URL to open.
  void open(const QUrl& url) { urls << url; }
};

class SettingsToolPages : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    login_as("admin");
  }
  void TearDown() override {
    // The window must go before the base TearDown. Posted DeferredDelete events are then delivered
    // so that any object scheduled with deleteLater is gone as well.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  db::Connection& c() { return *state().db_connection; }
  // Moves p into the front-desk state as its receipt printer and returns a reference to it. The
  // reference stays valid while the state keeps that printer.
  RecordingReceiptPrinter& printers(std::unique_ptr<RecordingReceiptPrinter> p = std::make_unique<RecordingReceiptPrinter>()) {
    RecordingReceiptPrinter* raw = p.get();
    front_desk_state().receipt_printer = std::move(p);
    return *raw;
  }
  SettingsWindow& open(int page) {
    // Each call replaces and destroys any window opened before. "xtsz" is the tag the window is
    // built with.
    window = std::make_unique<SettingsWindow>("xtsz");
    window->show();
    window->activateWindow();
    // The window must be active, since tests that type or press buttons depend on which box holds
    // the focus.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->show_settings_page(page);
    return *window;
  }
  template <typename T>
  T* find(const QString& name) {
    return control<T>(window.get(), name);
  }
  void click(const QString& button) { QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton); }
  void click_item(QListWidget* list, int row) {
    // An ASSERT failure here returns only from this helper. The click lands at the centre of the
    // item's rectangle in the viewport, so the list handles it as a user click.
    ASSERT_LT(row, list->count());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
  }
  QStringList captions(QListWidget* list) {
    QStringList c;
    for (int i = 0; i < list->count(); ++i) c << list->item(i)->text();
    return c;
  }
  QString value(const QString& sql) { return first_value(c(), sql); }
  // Waits, serving events, until the program has shown `count` messages in all.
  bool wait_for_messages(size_t count) {
    // The count includes every message shown since the test began. The wait gives up after 60
    // seconds.
    return QTest::qWaitFor([&] { return answers->messages.size() >= count; }, 60000);
  }
  static QDialog* progress_window() {
    // Only a visible top-level widget with the progress window's object name counts. If none is
    // shown, the function returns null.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == kProgressWindowName && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
  }
  std::unique_ptr<SettingsWindow> window;
};

TEST_F(SettingsToolPages, ThePrinterPageMarksTheDefaultAndAClickMovesIt) {
  printers().set_printers({"厨房", "前台", "吧台"}, "前台");
  open(3);
  QListWidget* list = find<QListWidget>("打印_设置列表框");
  EXPECT_EQ(captions(list), (QStringList{"厨房", "前台", "吧台"}));
  // The current row marks the default printer: "前台" is at index 1.
  EXPECT_EQ(list->currentRow(), 1);
  answers->expect_message(kSetDefaultPrinterDone);
  click_item(list, 2);
  answers->verify();
  EXPECT_EQ(receipt_printer().default_printer_name(), "吧台");
  EXPECT_EQ(list->currentRow(), 2);
}

TEST_F(SettingsToolPages, ARefusedPrinterChangeIsReportedAndTheMarkStays) {
  printers(std::make_unique<StubbornPrinters>()).set_printers({"厨房", "前台", "吧台"}, "前台");
  open(3);
  QListWidget* list = find<QListWidget>("打印_设置列表框");
  answers->expect_message(kSetDefaultPrinterFailed);
  click_item(list, 2);
  // The refused change is reported, and the current row goes back to the old default.
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(list->count(), 3);
}

TEST_F(SettingsToolPages, WithoutPrintersTheListIsEmptyAndTheTestPageFails) {
  printers().set_printers({});
  open(3);
  EXPECT_EQ(find<QListWidget>("打印_设置列表框")->count(), 0);
  answers->expect_message(kNoPrinterMessage);
  click("打印_测试按钮");
}

TEST_F(SettingsToolPages, TheTestPageIsPrintedOnceWhateverThePrintOptions) {
  RecordingReceiptPrinter& p = printers();
  open(3);
  find<QCheckBox>("打印_开启选择框")->setChecked(false);
  find<QLineEdit>("打印_页数编辑框")->setText("3");
  // Printing is switched off and 3 copies are typed, yet the test page is still printed exactly
  // once, as one copy.
  click("打印_测试按钮");
  ASSERT_EQ(p.jobs().size(), 1);
  EXPECT_EQ(p.jobs()[0].copies, 1);
  EXPECT_EQ(p.jobs()[0].text, receipt_test_page_text());
}

TEST_F(SettingsToolPages, PlaceholdersAreAddedOnceAndTypedIntoTheFocusedTemplateElseTheSecondOne) {
  open(4);
  // Leaving the page and coming back must not add the placeholders a second time, so the tool bar
  // still holds 22 actions.
  window->show_settings_page(3);
  window->show_settings_page(4);
  QToolBar* bar = find<QToolBar>("打印_标签工具条");
  ASSERT_EQ(bar->actions().size(), 22);
  EXPECT_EQ(bar->actions()[0]->text(), "$店名$");
  EXPECT_EQ(bar->actions()[21]->text(), "$实收金额$");
  auto* receipt = find<QPlainTextEdit>("打印_模板编辑框");
  auto* second = find<QPlainTextEdit>("二消打印_模板编辑框");
  receipt->setPlainText("AB");
  second->setPlainText("CD");
  auto press = [&](int index) { QTest::mouseClick(bar->widgetForAction(bar->actions()[index]), Qt::LeftButton); };

  receipt->setFocus();
  QTextCursor at = receipt->textCursor();
  at.setPosition(1);
  receipt->setTextCursor(at);
  // Action 3 is typed at the cursor, which sits at position 1 between A and B.
  press(3);
  EXPECT_EQ(receipt->toPlainText(), "A$桌号$B");
  EXPECT_TRUE(receipt->hasFocus()) << "the button must not take the focus";

  second->setFocus();
  second->moveCursor(QTextCursor::End);
  press(0);
  EXPECT_EQ(second->toPlainText(), "CD$店名$");

  // The focus is on a box that is not a template, so the placeholder goes to the second template.
  // It is inserted at that template's cursor, still at the end.
  find<QLineEdit>("打印_页数编辑框")->setFocus();
  press(1);
  EXPECT_EQ(second->toPlainText(), "CD$店名$$编号$");
  EXPECT_EQ(receipt->toPlainText(), "A$桌号$B");
}

TEST_F(SettingsToolPages, BackUpListAndRestoreAndTheRestoredSettingsRowSurvivesClosing) {
  ASSERT_TRUE(c().run("update 设置 set 店名='老店' where id=1"));
  ASSERT_TRUE(c().run("insert into 商品 (名称,价格) values ('王老吉','5.00')"));
  state().settings_row.店名 = "老店";
  open(8);
  auto* tables = find<QComboBox>("设置_数据库表名组合框");
  // The table box offers five tables and starts on 交班; each entry carries a number as item data,
  // and the fifth carries 5.
  ASSERT_EQ(tables->count(), 5);
  EXPECT_EQ(tables->currentText(), "交班");
  EXPECT_EQ(tables->itemData(4).toInt(), 5);
  QListWidget* list = find<QListWidget>("数据_历史备份列表框");
  EXPECT_EQ(list->count(), 0);

  answers->expect_message(kBackupDoneMessage);
  click("备份_数据库按钮");
  // The backup runs while events are served; its done message marks the end.
  ASSERT_TRUE(wait_for_messages(1));
  ASSERT_EQ(list->count(), 1);
  // The list shows each backup's file name under data/ without the .sql suffix.
  const QString backup = run_folder->file("data/" + list->item(0)->text() + ".sql");
  EXPECT_TRUE(QFileInfo::exists(backup));
  EXPECT_TRUE(is_complete_dump(backup));

  // Changes after the backup, in the database and in the window's boxes.
  ASSERT_TRUE(c().run("update 设置 set 店名='新店' where id=1"));
  ASSERT_TRUE(c().run("delete from 商品"));
  find<QLineEdit>("设置_店名编辑框")->setText("窗口里的店名");

  // Answering No to the question leaves the database as it is, so 商品 stays empty.
  answers->expect_box("注意：", QMessageBox::No);
  click_item(list, 0);
  EXPECT_EQ(value("select count(*) from 商品"), "0");

  answers->expect_box("注意：", QMessageBox::Yes,
                      "你确实要还原数据库吗？还原后将无法恢复其信息！您现在要还原的日期是：【" + list->item(0)->text() +
                          "】\r\n\r\n【建议先备份】,请谨慎操作！！");
  answers->expect_message(kRestoreDoneMessage);
  click_item(list, 0);
  ASSERT_TRUE(wait_for_messages(2));
  answers->verify();
  EXPECT_EQ(value("select 名称 from 商品"), "王老吉");
  // The restore first takes a safety copy of the current data, and that copy is listed as well.
  EXPECT_EQ(list->count(), 2) << "the safety copy is listed";
  // The boxes are refilled from the restored row, dropping the unsaved text. Closing then saves
  // those values, so 店名 stays 老店 in the table.
  EXPECT_EQ(find<QLineEdit>("设置_店名编辑框")->text(), "老店");
  window->reject();
  EXPECT_EQ(value("select 店名 from 设置 where id=1"), "老店");
}

TEST_F(SettingsToolPages, AFailedBackupIsReportedAndListsNothing) {
  open(8);
  // The port is pointed at one where no server listens, so the backup fails. It leaves no file in
  // data and adds nothing to the list.
  EnvOverride port("BUFFETPOS_DB_PORT", QByteArray::number(free_port()));
  answers->expect_message_starting("备份失败：");
  click("备份_数据库按钮");
  ASSERT_TRUE(wait_for_messages(1));
  EXPECT_EQ(find<QListWidget>("数据_历史备份列表框")->count(), 0);
  EXPECT_EQ(QDir(run_folder->file("data")).entryList(QDir::Files), QStringList());
}

// Against a server that takes the connection and never answers, the click returns at once, the
// window goes on serving events with a progress window of its own, and the dump tool (of the
// backup, or of the safety copy a restore takes first) ends when the operator cancels or when it
// has made no progress for the time-out; nothing is left behind and the database is untouched.
TEST_F(SettingsToolPages, BackupAndRestoreAgainstAHangingServerKeepTheWindowServingAndEndOnCancelOrTimeOut) {
  // A backup to restore: complete as far as the window can tell.
  const QString dump = run_folder->file("data/2014年05月24日09时00分00秒.sql");
  ASSERT_TRUE(QDir().mkpath(run_folder->file("data")));
  // A dump header and a completion line are enough for the window to list the file as a backup.
  ASSERT_TRUE(write_bytes_file(dump, "-- MariaDB dump\n-- Dump completed on 2014-05-24  9:00:00\n"));
  open(8);
  QListWidget* list = find<QListWidget>("数据_历史备份列表框");
  ASSERT_EQ(list->count(), 1);
  SilentListener server;
  EnvOverride port("BUFFETPOS_DB_PORT", QByteArray::number(server.port()));
  const QString timed_out = "数据库服务器 3 秒没有响应，已停止，未完成的文件已删除";
  struct Case {
    const char* what;
    bool restore;
    int stall_ms;
    bool cancel;
    QString stage, message;
  } cases[] = {
      {"backup cancelled", false, 600000, true, "正在备份数据库", kBackupCancelledMessage},
      {"backup timed out", false, 3000, false, "正在备份数据库", "备份失败：" + timed_out},
      {"restore cancelled", true, 600000, true, "正在备份还原前的数据", "恢复已取消，数据库没有改动"},
      {"restore timed out", true, 3000, false, "正在备份还原前的数据",
       "恢复失败：还原前的安全备份没有成功，数据库没有改动（备份失败：" + timed_out + "）"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The stall time-out is set for this case only. At 600000 ms the cancel always comes first; at
    // 3000 ms the time-out ends the tool.
    const ScopedSetting stall(&MaintenanceTask::set_default_stall_timeout_ms, k.stall_ms);
    const int connected = server.accepted();
    const size_t shown = answers->messages.size();
    if (k.restore) answers->expect_box("注意：", QMessageBox::Yes);
    answers->expect_message(k.message);
    if (k.restore) click_item(list, 0);
    else click("备份_数据库按钮");
    // The click has already returned, and the progress window is shown by then.
    QDialog* progress = progress_window();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->findChild<QLabel*>("维护进度_文字")->text().startsWith(k.stage));
    // The tool has reached the server and hangs there, while the window's own timer goes on.
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    // Waits for a new connection at the silent server and for 20 ticks of a 10 ms timer. Together
    // these prove the event loop kept running while the tool hung.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.accepted() > connected && ticks >= 20; }, 20000));
    // Still running: only where no time-out can have come first on a slow machine.
    if (k.cancel) {
      EXPECT_EQ(answers->messages.size(), shown);
      EXPECT_EQ(progress_window(), progress);
    }
    // Only the cancel cases press the button; the time-out cases wait for the stall limit to end
    // the tool.
    if (k.cancel) QTest::mouseClick(progress->findChild<QPushButton*>("维护进度_取消按钮"), Qt::LeftButton);
    ASSERT_TRUE(wait_for_messages(shown + 1));
    answers->verify();
    EXPECT_EQ(progress_window(), nullptr);
    // After either ending, only the prepared dump remains in data; no partial or hidden file is
    // left.
    EXPECT_EQ(QDir(run_folder->file("data")).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(dump).fileName()});
    EXPECT_EQ(list->count(), 1);
  }
}

// The restore's load is cut off when the program ends (the settings window goes away while the
// client runs): the next start says so and, asked, loads the safety copy taken before it.
TEST_F(SettingsToolPages, ARestoreCutOffIsToldAtTheNextStartAndTheSafetyCopyBringsTheDataBack) {
  register_interrupted_restore_check();
  ASSERT_TRUE(c().run("insert into 商品 (名称,价格) values ('王老吉','5.00')"));
  open(8);
  answers->expect_message(kBackupDoneMessage);
  click("备份_数据库按钮");
  ASSERT_TRUE(wait_for_messages(1));
  ASSERT_TRUE(c().run("delete from 商品"));
  ASSERT_TRUE(c().run("insert into 会员 (卡号,姓名) values ('1001','张三丰')"));

  // A client that loads the whole dump and then never ends, like one whose server went away.
  QTemporaryDir tools;
  // The script runs the real client so the dump is truly loaded. It then touches a file to signal
  // this and sleeps, keeping the client process alive.
  const QString real_client = QStandardPaths::findExecutable("mariadb");
  ASSERT_FALSE(real_client.isEmpty());
  {
    QFile script(tools.filePath("mariadb"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\n'" + real_client + "' \"$@\"\ntouch '" + tools.filePath("loaded") + "'\nexec sleep 600\n")
                     .toUtf8());
  }
  // Owner read and execute permission makes the script runnable.
  QFile::setPermissions(tools.filePath("mariadb"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  {
    // Putting the tools folder first in PATH makes the program start the script as its mariadb
    // client. The override ends with this block.
    EnvOverride path("PATH", (tools.path() + ":" + qgetenv("PATH")).toUtf8());
    QListWidget* list = find<QListWidget>("数据_历史备份列表框");
    answers->expect_box("注意：", QMessageBox::Yes);
    click_item(list, 0);
    // The whole dump is in (the next start must find every table), the client still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(tools.filePath("loaded")); }, 30000));
    ASSERT_EQ(value("select count(*) from 商品"), "1");
    ASSERT_NE(progress_window(), nullptr);
    EXPECT_TRUE(progress_window()->findChild<QLabel*>("维护进度_文字")->text().startsWith("正在还原数据库"));
    // Destroying the window while the client still runs stands for the program ending mid-restore.
    window.reset();  // the program ends with the client still running
  }
  EXPECT_EQ(progress_window(), nullptr);
  const QStringList files = QDir(run_folder->file("data")).entryList(QDir::Files | QDir::Hidden);
  ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();  // the backup, the safety copy, the mark
  // mode_of reports permission bits: the data folder must be owner-only, 0700, and each file in it
  // 0600.
  EXPECT_EQ(mode_of(run_folder->file("data")), 0700);
  for (const QString& f : files) EXPECT_EQ(mode_of(run_folder->file("data/" + f)), 0600) << f.toStdString();

  // The next start: the question, then the safety copy loaded while the login window waits.
  answers->expect_box("注意：", QMessageBox::Yes);
  answers->expect_message(kRestoreDoneMessage);
  // Creating the login window runs the check for a cut-off restore. Its question and the load are
  // answered while the test waits for the messages.
  QPointer<LoginWindow> login = new LoginWindow;
  ASSERT_TRUE(wait_for_messages(2));
  answers->verify();
  EXPECT_TRUE(answers->boxes.last().contains("上次的数据库还原没有完成")) << answers->boxes.last().toStdString();
  EXPECT_TRUE(answers->boxes.last().contains(kSafetyCopySuffix));
  EXPECT_EQ(value("select count(*) from 商品"), "0");
  EXPECT_EQ(value("select 姓名 from 会员"), "张三丰");
  // After the safety copy has loaded, no interrupted restore is recorded any more.
  EXPECT_FALSE(interrupted_restore(run_folder->file("data")));
  delete login.data();

  // Once done, a start asks nothing.
  QPointer<LoginWindow> again = new LoginWindow;
  // processEvents gives the new login window its chance to ask. No box is expected, and an
  // unexpected one would show in answers.
  QCoreApplication::processEvents();
  delete again.data();
}

TEST_F(SettingsToolPages, InitialisationAsksFirstAndIsRefusedWithATableOpen) {
  ASSERT_TRUE(c().run("insert into 会员 (卡号) values ('1')"));
  // A table in state 使用中 with a 流水 counts as open, and initialisation refuses while one is.
  ASSERT_TRUE(c().run("insert into 桌台 (桌号,状态,流水) values ('1号','使用中','9')"));
  open(8);
  answers->expect_box("注意：", QMessageBox::No);
  click("设置_初始数据库按钮");
  EXPECT_EQ(value("select count(*) from 会员"), "1");

  answers->expect_box("注意：", QMessageBox::Yes);
  answers->expect_message(kInitRefusedMessage);
  click("设置_初始数据库按钮");
  EXPECT_EQ(value("select count(*) from 会员"), "1");

  // Once the table is free, initialisation empties 会员 but keeps the 桌台 row itself.
  ASSERT_TRUE(c().run("update 桌台 set 状态='虚席以待', 流水=''"));
  answers->expect_box("注意：", QMessageBox::Yes);
  answers->expect_message(kInitDoneMessage);
  click("设置_初始数据库按钮");
  EXPECT_EQ(value("select count(*) from 会员"), "0");
  EXPECT_EQ(value("select count(*) from 桌台"), "1");
}

// A stray Enter on a question whose Yes deletes or overwrites data chooses No.
TEST_F(SettingsToolPages, EnterOnEveryQuestionThatDestroysDataDeletesNothing) {
  register_interrupted_restore_check();
  ASSERT_TRUE(c().run("insert into 会员 (卡号,姓名) values ('1001','张三丰')"));
  ASSERT_TRUE(c().run("insert into 日记账 (时间) values ('2013-03-01')"));
  open(8);
  answers->expect_message(kBackupDoneMessage);
  click("备份_数据库按钮");
  ASSERT_TRUE(wait_for_messages(1));
  ASSERT_TRUE(c().run("insert into 会员 (卡号,姓名) values ('1002','李四')"));
  const QString backup = run_folder->file("data/" + find<QListWidget>("数据_历史备份列表框")->item(0)->text() + ".sql");
  struct Case {
    const char* name;
    const char* question_start;
    std::function<void()> ask;
  };
  const Case cases[] = {
      {"initialise", "你确实要初始化数据库吗？", [&] { click("设置_初始数据库按钮"); }},
      {"restore", "你确实要还原数据库吗？", [&] { click_item(find<QListWidget>("数据_历史备份列表框"), 0); }},
      {"purge", "你确实要删除【日记账】", [&] {
         find<QComboBox>("设置_数据库表名组合框")->setCurrentText("日记账");
         find<QLineEdit>("设置_开始日期")->setText("2013-01-01");
         find<QLineEdit>("设置_结束日期")->setText("2013-12-31");
         click("设置_删除按钮");
       }},
      {"safety copy of a restore cut off", "上次的数据库还原没有完成", [&] {
         // Writing the backup's path into the restore mark makes the next LoginWindow ask about a
         // cut-off restore.
         QFile mark(restore_marker_path(run_folder->file("data")));
         ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
         mark.write(backup.toUtf8());
         mark.close();
         LoginWindow login;
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The box is answered with Enter, and the button this chooses is recorded in enter_answers.
    answers->expect_box_enter("注意：");
    k.ask();
    answers->verify();
    ASSERT_FALSE(answers->boxes.isEmpty());
    // Each recorded box is its title and text joined by '|'.
    EXPECT_TRUE(answers->boxes.last().startsWith(QString("注意：|") + k.question_start)) << answers->boxes.last().toStdString();
    EXPECT_EQ(answers->enter_answers.last(), QMessageBox::No);
    QCoreApplication::processEvents();
    EXPECT_EQ(progress_window(), nullptr);
    // Both members, including 1002 added after the backup, are still there, so neither a restore
    // nor an initialisation ran.
    EXPECT_EQ(value("select group_concat(卡号 order by 卡号) from 会员"), "1001,1002");
    EXPECT_EQ(value("select count(*) from 日记账"), "1");
  }
  // Every one of the four questions was answered by Enter.
  EXPECT_EQ(answers->enter_answers.size(), 4);
}

TEST_F(SettingsToolPages, PurgeByDateChecksTheDatesAndAsksWithTheRowCount) {
  ASSERT_TRUE(c().run("insert into 日记账 (时间) values ('2013-02-28'),('2013-03-01'),('2013-03-31'),('2013-04-01')"));
  open(8);
  find<QComboBox>("设置_数据库表名组合框")->setCurrentText("日记账");
  auto* first = find<QLineEdit>("设置_开始日期");
  auto* last = find<QLineEdit>("设置_结束日期");
  EXPECT_EQ(first->text(), "2013-03-01");
  EXPECT_EQ(last->text(), "2014-03-01");

  // An end date before the start date is refused before any question is asked.
  last->setText("2013-02-01");
  answers->expect_message(kDateOrderMessage);
  click("设置_删除按钮");
  first->setText("");
  answers->expect_message("[开始日期]不是正确的日期，日期格式为：2013-03-26");
  click("设置_删除按钮");

  // "2013-3-1" is accepted and asked about as 2013-03-01. The question names 2 rows, the ones
  // dated 03-01 and 03-31.
  first->setText("2013-3-1");
  last->setText("2013-03-31");
  answers->expect_box("注意：", QMessageBox::No, purge_question(check_purge_request("日记账", "2013-03-01", "2013-03-31"), 2));
  click("设置_删除按钮");
  EXPECT_EQ(value("select count(*) from 日记账"), "4");
  answers->expect_box("注意：", QMessageBox::Yes);
  answers->expect_message(kPurgeDoneMessage);
  click("设置_删除按钮");
  // Both ends of the range are included: 03-01 and 03-31 are deleted, and the rows just outside
  // stay.
  EXPECT_EQ(value("select group_concat(时间 order by 时间) from 日记账"), "2013-02-28,2013-04-01");
}

TEST_F(SettingsToolPages, TheCounterResetShowsZeroInTheMainWindowAndAFailureKeepsTheLabel) {
  register_lottery_page();
  MainWindow main;
  // Keeping the main window alive on close and stopping its clock stops timers from changing the
  // page while the test runs.
  main.setAttribute(Qt::WA_DeleteOnClose, false);
  main.clock()->stop();
  main.open_page(MainPage::Lottery);
  auto* counter = main.findChild<QLabel*>("抽奖次数标签");
  ASSERT_NE(counter, nullptr);
  counter->setText("12");
  const QString ini = prize_draw_settings_file();
  ASSERT_TRUE(write_ini_value("抽奖", "次数", "12", ini));
  open(9);
  answers->expect_message(kLotteryResetMessage);
  click("初始抽奖次数按钮");
  EXPECT_EQ(read_ini_value("抽奖", "次数", ini), "0");
  // The reset reaches the counter label on the main window's lottery page.
  EXPECT_EQ(counter->text(), "0");

  counter->setText("5");
  ASSERT_TRUE(QFile::remove(ini));
  // A folder now stands where the ini file was, so writing fails. The failure is reported and the
  // label keeps 5.
  ASSERT_TRUE(QDir().mkpath(ini));
  answers->expect_message("初始次数失败：无法写入文件 " + ini);
  click("初始抽奖次数按钮");
  EXPECT_EQ(counter->text(), "5");
}

TEST_F(SettingsToolPages, ThePrizePictureFolderIsMadeAndOpened) {
  OpenedUrls opened;
  // file URLs go to opened.open instead of the desktop, and the handler is removed right after the
  // click.
  QDesktopServices::setUrlHandler("file", &opened, "open");
  QDir(run_folder->file("skin/cj")).removeRecursively();
  open(9);
  click("图标目录按钮");
  QDesktopServices::unsetUrlHandler("file");
  ASSERT_EQ(opened.urls.size(), 1);
  EXPECT_EQ(opened.urls[0].toLocalFile(), run_folder->file("skin/cj"));
  EXPECT_TRUE(QFileInfo(run_folder->file("skin/cj")).isDir());
}

TEST_F(SettingsToolPages, TheMailTestLogsInWithTheTypedValuesOffTheWindowThread) {
  const LocalSmtpRoute route;
  FakeSmtpServer server;
  const QString port = QString::number(server.port());
  const QString stored = value("select 邮件 from 设置 where id=1");
  struct Case {
    const char* what;
    QString port, password, message;
  } cases[] = {
      {"right password", port, "secret", kMailTestSucceeded},
      {"wrong password", port, "wrong", kMailServerFailed},
      {"port not a number", "abc", "secret", kMailServerFailed},
      {"no port", "", "secret", kMailServerFailed},
  };
  open(2);
  QPushButton* button = find<QPushButton>("设置_发送测试按钮");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    find<QLineEdit>("邮件_邮箱编辑框")->setText("example");
    find<QLineEdit>("邮件_端口编辑框")->setText(k.port);
    find<QLineEdit>("邮件_账号编辑框")->setText("shop@example.com");
    find<QLineEdit>("邮件_密码编辑框")->setText(k.password);
    ASSERT_TRUE(button->isEnabled());
    answers->messages.clear();
    answers->expect_message(k.message);
    click("设置_发送测试按钮");
    // The click returned before the answer: the login runs on a worker.
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(answers->messages.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !answers->messages.empty(); }, 10000));
    answers->verify();
    EXPECT_TRUE(button->isEnabled());
  }
  // The test only logs in, so no session sends MAIL or DATA.
  for (const auto& session : server.sessions()) {
    EXPECT_FALSE(session.sent("MAIL"));
    EXPECT_FALSE(session.sent("DATA"));
  }
  // With the right password the first session authenticated.
  EXPECT_TRUE(server.sessions().at(0).authenticated);
  EXPECT_EQ(value("select 邮件 from 设置 where id=1"), stored) << "a test saves nothing";
}

}  // namespace

#include "settings_tool_pages_test.moc"
#include "widget_helpers.h"
