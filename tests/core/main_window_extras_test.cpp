/*
 * Exercises the less central features of MainWindow: switching the consumption mode, lottery draws
 * and their counter file, printing the prize ticket, staff-call sounds, opening links, and the
 * settings and skin frame buttons. The fixture replaces the outside world with recorders before
 * each test. Played sounds go into `sounds`, print jobs into `printer`, and opened URLs into
 * `links`. Tests then drive the window through its slots or by clicking form buttons, and check
 * the database, the state cache, the INI counter file and those recorders. TearDown removes every
 * hook again so that no recorder outlives the fixture.
 */
#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <future>

#include "core/kit/toolbar.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/consumption_mode.h"
#include "core/state/lottery.h"
#include "core/state/program_clock.h"
#include "core/shell/program_links.h"
#include "ini_file.h"
#include "link_catcher.h"
#include "program_fixture.h"
#include "receipt_printer.h"
#include "sound_player.h"
#include "ui_LotteryPage.h"
#include "ui_MainWindow.h"

namespace {

// Fixture whose recorders stand in for the sound output, the ticket printer and the system URL
// handlers.
class MainWindowExtras : public ProgramTest {
 protected:
  // All nine permission flags are granted so that a test only has to lower the one it is about.
  // The lottery page is registered here because several tests open it.
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    grant("1|1|1|1|1|1|1|1|1|");
    clear_main_window_registrations();
    register_lottery_page();
    set_sound_observer([this](const QByteArray& wav) { sounds << wav; });
    set_lottery_printer_source([this]() -> ReceiptPrinter& { return printer; });
    // Routes file and http URLs to the `open` slot of `links`, so QDesktopServices hands links to
    // the catcher instead of a real browser.
    for (const char* scheme : {"file", "http"}) QDesktopServices::setUrlHandler(scheme, &links, "open");
  }
  // Undoes SetUp's hooks before the base teardown. Posted events and deferred deletes are flushed
  // so that objects released with deleteLater are gone before the program state is freed.
  void TearDown() override {
    for (const char* scheme : {"file", "http"}) QDesktopServices::unsetUrlHandler(scheme);
    set_lottery_printer_source({});
    set_sound_observer({});
    set_program_clock({});
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  // Splitting on '|' keeps the trailing empty field, so the nine-flag strings used here yield ten
  // entries.
  static void grant(const QString& flags) { state().user_permissions = flags.split('|'); }
  // A missing file gives the marker "<missing>" rather than empty bytes, so it can never compare
  // equal to the empty recording of a sound that did not play.
  QByteArray run_file_bytes(const QString& relative) const {
    QFile f(run_folder->file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Reads the mode straight from the database, independent of the cached settings row.
  QString stored_mode() { return first_value(*database->connect(), "select 消费模式 from 设置 where id=1"); }
  // Returns 1 or 2 for the checked mode button, or 0 if neither is checked.
  static int selected_mode_button(MainWindow& w) {
    for (int n = 1; n <= 2; ++n)
      if (toolbar_button(w.form()->消费模式工具条_分类, n)->isChecked()) return n;
    return 0;
  }
  // The same INI file holds both the lottery counter and an unrelated version key, which the draw
  // test checks stays untouched.
  QString counter_file() const { return run_folder->file("skin/update.ini"); }

  QList<QByteArray> sounds;
  RecordingReceiptPrinter printer;
  LinkCatcher links;
};

}  // namespace

// Each case starts from scratch: one or no table, a stored mode, the case's permissions and a
// fresh window. For "reserved" (预留中), the table does not block the switch, so clicking 2 stores
// 后结算. For "in use" and "overtime", the mode stays as it was.
TEST_F(MainWindowExtras, ModeSwitchTable) {
  struct Case {
    const char* name;
    const char* flags;
    const char* table_state;  // of the one table; empty: no table
    const char* stored;       // mode before the click
    int click;
    const char* message;
    const char* stored_after;
  } cases[] = {
      {"no flag 9", "1|1|1|1|1|1|1|1|0|", "", "先结算", 2, "对不起您没有权限操作此项！", "先结算"},
      {"in use", "1|1|1|1|1|1|1|1|1|", "使用中", "先结算", 2, "当前有开台状态，不可切换消费状态！", "先结算"},
      {"overtime", "1|1|1|1|1|1|1|1|1|", "超时了", "后结算", 1, "当前有开台状态，不可切换消费状态！", "后结算"},
      {"reserved", "1|1|1|1|1|1|1|1|1|", "预留中", "先结算", 2, "设置成功,当前模式为先【后结算】模式！", "后结算"},
      {"disabled", "1|1|1|1|1|1|1|1|1|", "停用中", "后结算", 1, "设置成功,当前模式为【先结算】模式！", "先结算"},
      {"same again", "1|1|1|1|1|1|1|1|1|", "", "先结算", 1, "设置成功,当前模式为【先结算】模式！", "先结算"},
  };
  auto c = database->connect();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Clears the tables so the previous case's row cannot block this one.
    ASSERT_TRUE(c->run("delete from 桌台"));
    // An empty table_state string means the case inserts no table.
    if (*k.table_state) {
      ASSERT_TRUE(c->run("insert into 桌台 (桌号, 区位, 状态) values ('1', '一区', ?)", {k.table_state}));
    }
    ASSERT_TRUE(c->run("update 设置 set 消费模式=? where id=1", {k.stored}));
    grant(k.flags);
    // Built after the database and the permissions are set, so the window reads this case's
    // values.
    MainWindow w;
    answers->expect_message(k.message);
    w.on_floor_mode_toolbar_clicked(k.click);
    answers->verify();
    // The database, the cached row and the checked button must all agree after the click.
    EXPECT_EQ(stored_mode(), k.stored_after);
    EXPECT_EQ(state().settings_row.消费模式, k.stored_after);
    EXPECT_EQ(selected_mode_button(w), QString(k.stored_after) == "先结算" ? 1 : 2);
  }
}

// The trigger makes every update of 设置 fail. The test expects the server's text after a newline in
// the message, and no change in the database, the cache or the toolbar.
TEST_F(MainWindowExtras, AFailingModeWriteKeepsTheStoredModeEverywhere) {
  auto c = database->connect();
  ASSERT_TRUE(c->run("update 设置 set 消费模式='先结算' where id=1"));
  ASSERT_TRUE(c->run("create trigger 拒绝设置 before update on 设置 for each row "
                     "signal sqlstate '45000' set message_text = 'refused'"));
  MainWindow w;
  answers->expect_message("设置失败\nrefused");
  w.on_floor_mode_toolbar_clicked(2);
  answers->verify();
  EXPECT_EQ(stored_mode(), "先结算");
  EXPECT_EQ(state().settings_row.消费模式, "先结算");
  EXPECT_EQ(selected_mode_button(w), 1);
}

// The opener's uncommitted update holds the table row. A mode write on a second connection has to
// wait for it, and then sees 使用中 and refuses.
TEST_F(MainWindowExtras, ModeSwitchWaitsForATableBeingOpenedElsewhereAndIsRefused) {
  auto opener = database->connect();
  ASSERT_TRUE(opener->run("update 设置 set 消费模式='先结算' where id=1"));
  ASSERT_TRUE(opener->run("insert into 桌台 (桌号, 区位, 状态) values ('1', '一区', '虚席以待')"));
  ASSERT_TRUE(opener->run("start transaction"));
  ASSERT_TRUE(opener->run("update 桌台 set 状态='使用中' where 桌号='1'"));
  auto switcher = database->connect();
  QElapsedTimer clock;
  clock.start();
  // Runs on another thread so that this thread stays free to commit the opener's transaction.
  auto done = std::async(std::launch::async, [&switcher] { return write_consumption_mode(*switcher, "后结算"); });
  // Still running after 600 ms shows that the write is blocked behind the opener's lock.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds(600)), std::future_status::timeout) << "the switch did not wait";
  ASSERT_TRUE(opener->run("commit"));
  const ModeSwitch result = done.get();
  EXPECT_EQ(result.outcome, db::Outcome::Refused) << result.error.toStdString();
  EXPECT_GE(clock.elapsed(), 600);
  EXPECT_EQ(stored_mode(), "先结算");
}

// With the counter at 4, the next draw is the fifth, which the test expects to give prize 8. The
// draw also writes 5 back to the INI file without touching the version key.
TEST_F(MainWindowExtras, ADrawCountsOnceAndTheWheelStopsOnThePrizeWithTheTicket) {
  ASSERT_TRUE(database->connect()->run("update 设置 set 抽奖='1,2|5|8' where id=1"));
  write_ini_value("下载", "版本", "2.0", counter_file());
  write_ini_value("抽奖", "次数", "4", counter_file());
  MainWindow w;
  state().lottery_wheel_position = 7;
  w.open_page(MainPage::Lottery);
  EXPECT_FALSE(w.page_group(MainPage::Lottery)->isHidden());
  EXPECT_EQ(state().lottery_wheel_position, 1);  // opening the page puts the wheel back at the start
  // Only the centre icon, item 5 (row 4 of the nine-item grid), starts a draw.
  LotteryPage& page = *LotteryPage::of(w);
  QListWidget* grid = LotteryPage::of(w)->form()->抽奖图标列表框;
  ASSERT_EQ(grid->count(), 9);
  EXPECT_EQ(LotteryPage::of(w)->form()->抽奖次数标签->text(), "4");
  EXPECT_EQ(page.effect_timer()->objectName(), "效果时钟");
  EXPECT_EQ(page.effect_timer()->parent(), &page);
  EXPECT_EQ(page.parentWidget(), w.page_group(MainPage::Lottery));

  page.on_lottery_icon_clicked(4);  // not the centre
  EXPECT_FALSE(page.drawing());
  page.on_lottery_icon_clicked(5);
  EXPECT_TRUE(page.drawing());
  EXPECT_EQ(state().lottery_prize, 8);  // the fifth draw is the special one
  EXPECT_EQ(LotteryPage::of(w)->form()->抽奖次数标签->text(), "5");
  EXPECT_EQ(read_ini_value("抽奖", "次数", counter_file()), "5");
  EXPECT_EQ(read_ini_value("下载", "版本", counter_file()), "2.0");
  // The centre icon is disabled while the wheel turns.
  EXPECT_FALSE(grid->item(4)->flags() & Qt::ItemIsEnabled);
  ASSERT_EQ(sounds.size(), 1);
  EXPECT_EQ(sounds[0], run_file_bytes("wav/抽奖中.wav"));

  // Clicks on the centre while the wheel turns draw nothing, also after reopening the page.
  page.on_lottery_icon_clicked(5);
  // Reopening the page re-enables the centre icon, yet the draw is still running, so the next
  // click must not count.
  w.open_page(MainPage::Lottery);
  EXPECT_TRUE(grid->item(4)->flags() & Qt::ItemIsEnabled);
  page.on_lottery_icon_clicked(5);
  EXPECT_EQ(read_ini_value("抽奖", "次数", counter_file()), "5");
  EXPECT_EQ(sounds.size(), 1);

  // A fixed stop time makes the ticket text predictable.
  const QDateTime stop_time(QDate(2014, 5, 24), QTime(12, 30, 45));
  set_program_clock([stop_time] { return stop_time; });
  int ticks = 0;
  // The 200-tick cap ends the loop even if the wheel never stops. The expected stop is between 74
  // and 81 ticks.
  while (page.drawing() && ticks < 200) {
    page.on_lottery_timer_tick();
    ++ticks;
  }
  EXPECT_FALSE(page.drawing());
  EXPECT_GE(ticks, 74);
  EXPECT_LE(ticks, 81);
  // currentRow is zero-based and the item number is one-based, hence the +1.
  EXPECT_EQ(grid->currentRow() + 1, lottery_item_of_position(8));
  EXPECT_TRUE(grid->item(4)->flags() & Qt::ItemIsEnabled);
  // The editor holds plain "\n" line ends, so the expected ticket's "\r\n" is converted before
  // comparing.
  EXPECT_EQ(LotteryPage::of(w)->form()->奖项票据编辑框->toPlainText(), lottery_ticket_text(8, stop_time).replace("\r\n", "\n"));
  ASSERT_EQ(sounds.size(), 2);
  EXPECT_EQ(sounds[1], run_file_bytes("wav/中奖.wav"));

  // The sixth draw is ordinary again.
  page.on_lottery_icon_clicked(5);
  // Any ordinary draw's prize is expected to be at least 3.
  EXPECT_NE(state().lottery_prize, 0);
  EXPECT_GE(state().lottery_prize, 3);
  EXPECT_EQ(read_ini_value("抽奖", "次数", counter_file()), "6");
}

// A missing counter file shows an empty label. Any stored text, numeric or not, is shown as it is.
TEST_F(MainWindowExtras, TheCounterLabelShowsTheStoredTextAndADrawCountsFromIt) {
  const std::pair<const char*, const char*> cases[] = {{nullptr, ""}, {"abc", "abc"}, {"7", "7"}, {"", ""}};
  for (const auto& [stored, shown] : cases) {
    SCOPED_TRACE(stored ? stored : "(missing)");
    // Removes the previous case's file so that the missing case really has none.
    QFile::remove(counter_file());
    if (stored) {
      ASSERT_TRUE(write_ini_value("抽奖", "次数", stored, counter_file()));
    }
    MainWindow w;
    w.open_page(MainPage::Lottery);
    EXPECT_EQ(LotteryPage::of(w)->form()->抽奖次数标签->text(), shown);
  }
  // A draw counts a text as 0 and shows what it wrote.
  ASSERT_TRUE(database->connect()->run("update 设置 set 抽奖='1,2|5|8' where id=1"));
  ASSERT_TRUE(write_ini_value("抽奖", "次数", "abc", counter_file()));
  MainWindow w;
  w.open_page(MainPage::Lottery);
  // Counting from "abc" treats it as 0, so the label becomes "1".
  LotteryPage::of(w)->on_lottery_icon_clicked(5);
  EXPECT_EQ(LotteryPage::of(w)->form()->抽奖次数标签->text(), "1");
}

// A lottery setting with nothing drawable produces a message. The counter stays at 9 and the wheel
// sound never plays.
TEST_F(MainWindowExtras, NothingToDrawIsSaidAndNothingCounted) {
  ASSERT_TRUE(database->connect()->run("update 设置 set 抽奖='12345678|-1|' where id=1"));
  write_ini_value("抽奖", "次数", "9", counter_file());
  MainWindow w;
  w.open_page(MainPage::Lottery);
  answers->expect_message("抽奖设置中没有可以抽取的奖项，请在系统设置中修改抽奖设置！");
  LotteryPage::of(w)->on_lottery_icon_clicked(5);
  answers->verify();
  EXPECT_FALSE(LotteryPage::of(w)->drawing());
  EXPECT_EQ(read_ini_value("抽奖", "次数", counter_file()), "9");
  // Checks with contains because other sounds may have been recorded. Only the wheel sound is
  // ruled out.
  EXPECT_FALSE(sounds.contains(run_file_bytes("wav/抽奖中.wav"))) << "the wheel sound played";
}

// The ticket is printed exactly as edited, as one copy. A failing printer's start message is shown
// to the user.
TEST_F(MainWindowExtras, TheTicketAsEditedReachesThePrinter) {
  MainWindow w;
  w.open_page(MainPage::Lottery);
  LotteryPage::of(w)->form()->奖项票据编辑框->setPlainText("抽奖领取票据\n奖项为： 7  号（手改）");
  LotteryPage::of(w)->form()->中奖按钮->click();
  ASSERT_EQ(printer.jobs().size(), 1);
  EXPECT_EQ(printer.jobs()[0].text, "抽奖领取票据\n奖项为： 7  号（手改）");
  EXPECT_EQ(printer.jobs()[0].copies, 1);
  printer.set_failure(kPrinterStartMessage);
  answers->expect_message(kPrinterStartMessage);
  LotteryPage::of(w)->form()->中奖按钮->click();
  answers->verify();
}

// Each call button plays its own file, in click order. A missing file still produces a play
// request, but with empty bytes.
TEST_F(MainWindowExtras, StaffCallsPlayTheirOwnSounds) {
  MainWindow w;
  w.form()->呼叫保洁->click();
  w.form()->呼服务员->click();
  w.form()->呼叫主管->click();
  ASSERT_EQ(sounds.size(), 3);
  EXPECT_EQ(sounds[0], run_file_bytes("wav/呼叫保洁.WAV"));
  EXPECT_EQ(sounds[1], run_file_bytes("wav/呼叫服务员.WAV"));
  EXPECT_EQ(sounds[2], run_file_bytes("wav/呼叫主管.WAV"));
  // Removed after the first comparison, so run_file_bytes still read the real file above.
  QFile::remove(run_folder->file("wav/呼叫主管.WAV"));
  w.form()->呼叫主管->click();
  ASSERT_EQ(sounds.size(), 4);
  EXPECT_TRUE(sounds[3].isEmpty()) << "a missing file plays nothing";
}

// Each of the three buttons sends exactly one URL to the catcher. The chat URL carries a key of 48
// hex digits in its query.
TEST_F(MainWindowExtras, ReleaseNotesWebSiteAndChatOpenInTheBrowser) {
  ASSERT_TRUE(QFile::copy(QStringLiteral(BUFFETPOS_RUN_DIR "/本次更新.txt"), run_folder->file("本次更新.txt")));
  MainWindow w;
  w.form()->本次更新->click();
  w.form()->官网按钮->click();
  w.form()->超级按钮EX3->click();
  ASSERT_EQ(links.opened.size(), 3);
  EXPECT_EQ(links.opened[0], QUrl::fromLocalFile(run_folder->file("本次更新.txt")));
  const QUrl site = links.opened[1], chat = links.opened[2];
  EXPECT_EQ(site, QUrl(web_site_url()));
  EXPECT_EQ(site.scheme(), "http");
  EXPECT_FALSE(site.host().isEmpty());
  EXPECT_EQ(site.path(), "");
  EXPECT_EQ(chat, QUrl(support_chat_url()));
  EXPECT_EQ(chat.scheme(), "http");
  EXPECT_FALSE(chat.host().isEmpty());
  EXPECT_EQ(chat.path(), "/authd");
  EXPECT_TRUE(QRegularExpression("^IDKEY=[0-9A-Fa-f]{48}$").match(chat.query()).hasMatch()) << chat.query().toStdString();
  // A program built without them opens nothing.
  EXPECT_EQ(support_chat_url("", "AB"), "");
  EXPECT_EQ(support_chat_url("chat.example", ""), "");
  EXPECT_EQ(support_chat_url("chat.example", "AB"), "http://chat.example/authd?IDKEY=AB");
}

// A till without a browser (here: no handler, and the offscreen platform opens nothing): each
// link says what to open by hand instead of doing nothing.
TEST_F(MainWindowExtras, LinksThatNothingOpensNameWhatToOpenByHand) {
  // With the handlers removed, no URL reaches the catcher.
  for (const char* scheme : {"file", "http"}) QDesktopServices::unsetUrlHandler(scheme);
  const QString notes = run_folder->file("本次更新.txt");
  ASSERT_TRUE(QFile::copy(QStringLiteral(BUFFETPOS_RUN_DIR "/本次更新.txt"), notes));
  const QString no_browser = "无法打开网页：这台电脑上没有找到浏览器。请在浏览器中打开这个地址：\n";
  MainWindow w;
  struct Case {
    const char* what;
    QAbstractButton* button;
    QString message;
    // A default no-op, so only the case that needs setup provides one.
    std::function<void()> arrange = [] {};
  };
  const Case cases[] = {
      {"release notes", w.form()->本次更新, "无法打开文件：这台电脑上没有找到打开它的程序。请手动打开这个文件：\n" + notes},
      {"web site", w.form()->官网按钮, no_browser + web_site_url()},
      {"support chat", w.form()->超级按钮EX3, no_browser + support_chat_url()},
      {"release notes missing", w.form()->本次更新, "文件不存在：" + notes, [&] { QFile::remove(notes); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    answers->expect_message(c.message);
    c.button->click();
    answers->verify();
    // Every one of these failures uses the same error caption.
    EXPECT_EQ(answers->messages.back().caption, "错误！");
  }
  EXPECT_TRUE(links.opened.empty());
}

// Without flag 7 the settings button is refused. With the flag but no registered opener, the
// window reports it as unavailable. With an opener, the button passes the tag "xtsz" and the
// window itself as the parent.
TEST_F(MainWindowExtras, FrameButtons) {
  MainWindow w;
  grant("1|1|1|1|1|1|0|1|1|");
  answers->expect_message("对不起您没有权限设置此项！");
  w.form()->设置按钮->click();
  answers->verify();

  grant("1|1|1|1|1|1|1|1|1|");
  answers->expect_message("系统设置窗口暂不可用！");
  w.form()->设置按钮->click();
  answers->verify();
  QStringList tags;
  QList<QWidget*> parents;
  register_settings_window_opener([&](const QString& tag, QWidget* parent) {
    tags << tag;
    parents << parent;
  });
  w.form()->设置按钮->click();
  // Unregistered at once, because the lambda captures locals that die with the test.
  register_settings_window_opener(nullptr);
  EXPECT_EQ(tags, QStringList({"xtsz"}));
  EXPECT_EQ(parents, QList<QWidget*>({&w}));

  // The skin button opens the chooser at its fixed height of 177.
  w.form()->皮肤按钮->click();
  EXPECT_FALSE(w.form()->皮肤外形框->isHidden());
  EXPECT_EQ(w.form()->皮肤外形框->height(), 177);
}
