/*
 * Each test drives a LoginWindow against the fixture's database, which has two extra operator
 * accounts, and reads the outcome from the program state, the queued modal answers, the
 * Configuration.ex file in the run folder and the top-level windows. Logins go through attempt(),
 * which fills the form and calls the login slot directly. Remembered accounts are one section per
 * account name, with the keys 帐户, 密码 and 记忆, and a later LoginWindow reads them back. Failed
 * logins add to state().failed_login_count, and the third one ends the program by throwing
 * ProgramEnded, which CatchProgramEnd lets a test catch.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <sys/stat.h>

#include "core/kit/toolbar.h"
#include "core/shell/login_window.h"
#include "core/shell/main_window.h"
#include "core/shell/program_links.h"
#include "core/state/program_end.h"
#include "gbk.h"
#include "ini_file.h"
#include "link_catcher.h"
#include "program_fixture.h"
#include "ui_LoginWindow.h"
#include "ui_MainWindow.h"

namespace {

// The two inserted operators differ in password, in permission string length ('0|1|…' with nine
// flags and '1|1|' with two) and in area (二区, 一区).
class Login : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    auto c = database->connect();
    ASSERT_TRUE(c->run("insert into 登录 (姓名, 密码, 权限, 类型, 座限) values "
                       "('收银员', 'pw1', '0|1|1|1|1|1|1|1|1|', '操作员', '二区'), "
                       "('短权限', 'pw2', '1|1|', '操作员', '一区')"));
  }
  void TearDown() override {
    // Windows a successful login opened are deleted here, before the base fixture tears the
    // program down.
    delete_program_windows();
    ProgramTest::TearDown();
  }
  // Types into the window and clicks the login button.
  void attempt(LoginWindow& w, const QString& account, const QString& password, bool remember = false) {
    // The slot is called without a click event, so a test needs no shown window; remember sets the
    // checkbox that decides whether the password is written.
    w.form()->组合框_帐户->setEditText(account);
    w.form()->口令编辑框->setText(password);
    w.form()->选择框EX1->setChecked(remember);
    w.on_login_clicked();
  }
  MainWindow* shown_main_window() {
    // Only a visible MainWindow counts, so null means no login has opened the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<MainWindow*>(w); m && m->isVisible()) return m;
    return nullptr;
  }
  QString configuration() const { return run_folder->file("Configuration.ex"); }
};

}  // namespace

TEST_F(Login, RefusedAccountsLeaveNoOperatorBehind) {
  struct Case {
    const char* account;
    const char* password;
  } cases[] = {{"nobody", "123456"}, {"ADMIN", "123456"}, {"", ""}, {"😀", "123456"}, {"한국", ""}};
  int n = 0;
  for (const Case& c : cases) {
    LoginWindow w;
    answers->messages.clear();
    // The third failure ends the program; count only two per window here.
    state().failed_login_count = 0;
    answers->expect_message("无此账号");
    attempt(w, c.account, c.password);
    ASSERT_EQ(answers->texts(), QStringList({"无此账号"})) << c.account;
    EXPECT_EQ(answers->messages[0].caption, "错误！");
    // The incremented n in the message tells which case failed.
    EXPECT_TRUE(state().current_user_name.isEmpty()) << ++n;
    EXPECT_TRUE(state().current_user_role.isEmpty());
    EXPECT_TRUE(state().current_user_area.isEmpty());
    EXPECT_TRUE(state().user_permissions.isEmpty());
    EXPECT_EQ(shown_main_window(), nullptr);
  }
}

TEST_F(Login, ThirdFailureOfAnyKindEndsTheProgramAfterTheMessage) {
  CatchProgramEnd catcher;
  LoginWindow w;
  // Messages are expected in order: two wrong-password notices, then the one shown before the
  // program ends.
  answers->expect_message("您的密码有误，请重新输入").expect_message("您的密码有误，请重新输入");
  answers->expect_message("用户口令不正确，请勿非法登录！");
  attempt(w, "收银员", "wrong");
  // A wrong password clears only the password box; the account name stays typed.
  EXPECT_EQ(w.form()->口令编辑框->text(), "");
  EXPECT_EQ(w.form()->组合框_帐户->currentText(), "收银员");
  attempt(w, "收银员", "again");
  EXPECT_EQ(answers->texts(), QStringList({"您的密码有误，请重新输入", "您的密码有误，请重新输入"}));
  try {
    // The third failure here is an unknown account, not a wrong password: failures of both kinds
    // add to the same count.
    attempt(w, "收银员x", "pw1");
    ADD_FAILURE() << "the third failure did not end the program";
  } catch (const ProgramEnded& ended) {
    EXPECT_NE(ended.code, 0) << "a script must tell this end from a normal one";
  }
  EXPECT_EQ(answers->texts().last(), "用户口令不正确，请勿非法登录！");
  EXPECT_EQ(state().failed_login_count, 3);
  EXPECT_TRUE(state().current_user_name.isEmpty());
}

TEST_F(Login, SuccessOpensTheMainWindowAndSetsTheOperator) {
  // QPointer because the login window may delete itself; sending the DeferredDelete events runs
  // that deletion before the check.
  QPointer<LoginWindow> w = new LoginWindow;
  w->show();
  attempt(*w, "收银员", "pw1");
  EXPECT_TRUE(answers->messages.empty());
  EXPECT_EQ(state().current_user_name, "收银员");
  EXPECT_EQ(state().current_user_role, "操作员");
  EXPECT_EQ(state().current_user_area, "二区");
  EXPECT_GT(state().current_user_id, 1);
  MainWindow* main = shown_main_window();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->windowTitle(), "Zelvar系列自助餐版");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull() || !w->isVisible());
  // Calling the slot again, if the window still exists, must not open a second main window;
  // exactly one MainWindow must remain.
  if (w) w->on_login_clicked();  // a second Enter during the login sound
  int mains = 0;
  for (QWidget* top : QApplication::topLevelWidgets()) mains += qobject_cast<MainWindow*>(top) != nullptr;
  EXPECT_EQ(mains, 1);
}

TEST_F(Login, RememberedAndForgottenPasswordsAtTheNextStart) {
  {
    LoginWindow w;
    attempt(w, "收银员", "pw1", true);
  }
  {
    LoginWindow w;
    attempt(w, "admin", "123456", false);
  }
  EXPECT_EQ(read_ini_value("收银员", "密码", configuration()), "pw1");
  EXPECT_EQ(read_ini_value("收银员", "记忆", configuration()), "真");
  EXPECT_EQ(read_ini_value("admin", "帐户", configuration()), "admin");
  // With "x" passed as the fallback, an empty result shows that the password key was written empty
  // rather than left out.
  EXPECT_EQ(read_ini_value("admin", "密码", "x", configuration()), "");
  EXPECT_EQ(read_ini_value("admin", "记忆", configuration()), "假");

  LoginWindow next;
  QComboBox* accounts = next.form()->组合框_帐户;
  ASSERT_EQ(accounts->count(), 2);
  EXPECT_EQ(accounts->itemText(0), "收银员");  // file order
  EXPECT_EQ(accounts->itemData(1).toInt(), 2);
  EXPECT_FALSE(accounts->itemIcon(0).isNull());
  // The first account in the file is the current one at start, so its remembered password and
  // checkbox are filled in.
  EXPECT_EQ(next.form()->口令编辑框->text(), "pw1");
  EXPECT_TRUE(next.form()->选择框EX1->isChecked());
  // A choice from the list (what a click on the drop-down gives).
  accounts->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand; admin was not
  // remembered, so the password box is cleared and the box unchecked.
  emit accounts->activated(1);
  EXPECT_EQ(next.form()->口令编辑框->text(), "");
  EXPECT_FALSE(next.form()->选择框EX1->isChecked());
}

TEST_F(Login, WithoutConfigurationTheFormStartsEmpty) {
  LoginWindow w;
  EXPECT_EQ(w.form()->超级链接框1->text(), "<a href=\"" + web_site_url() + "\">官方网站</a>");
  EXPECT_EQ(w.form()->组合框_帐户->count(), 0);
  EXPECT_EQ(w.form()->口令编辑框->text(), "");
  EXPECT_FALSE(w.form()->选择框EX1->isChecked());
  EXPECT_TRUE(answers->messages.empty());
}

// The link is opened by the program, which says what to open by hand when nothing opens it.
TEST_F(Login, TheWebSiteLinkOpensOrSaysWhereToGo) {
  LoginWindow w;
  w.show();
  QLabel* link = w.form()->超级链接框1;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The label's text is right-aligned: its link ends at the right edge.
  const QPoint on_link(link->width() - link->fontMetrics().horizontalAdvance(QStringLiteral("官方网站")) / 2 - 2,
                       link->height() / 2);
  LinkCatcher links;
  // While the handler is set, a click reaches LinkCatcher::open; after it is removed nothing opens
  // the address, so the program's message with the address is expected.
  QDesktopServices::setUrlHandler("http", &links, "open");
  QTest::mouseClick(link, Qt::LeftButton, {}, on_link);
  QDesktopServices::unsetUrlHandler("http");
  ASSERT_EQ(links.opened.size(), 1);
  EXPECT_EQ(links.opened[0], QUrl(web_site_url()));

  answers->expect_message("无法打开网页：这台电脑上没有找到浏览器。请在浏览器中打开这个地址：\n" + web_site_url());
  QTest::mouseClick(link, Qt::LeftButton, {}, on_link);
  answers->verify();
}

TEST_F(Login, TabAndEnterActWhenReleased) {
  write_ini_value("admin", "帐户", "admin", configuration());
  write_ini_value("admin", "密码", "123456", configuration());
  write_ini_value("admin", "记忆", "真", configuration());
  auto* w = new LoginWindow;
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  w->activateWindow();
  w->form()->组合框_帐户->setFocus();
  // Focus must not move while Tab is only pressed; it moves on the release.
  QTest::keyPress(w->form()->组合框_帐户, Qt::Key_Tab);
  EXPECT_TRUE(w->form()->组合框_帐户->hasFocus()) << "moved on press";
  QTest::keyRelease(w->form()->组合框_帐户, Qt::Key_Tab);
  EXPECT_TRUE(w->form()->口令编辑框->hasFocus());
  QTest::keyClick(w->form()->口令编辑框, Qt::Key_Tab);
  EXPECT_TRUE(w->form()->组合框_帐户->hasFocus());
  // Enter logs in with the remembered admin password only when the key is released.
  QTest::keyPress(w->form()->组合框_帐户, Qt::Key_Return);
  EXPECT_EQ(shown_main_window(), nullptr) << "logged in on press";
  QTest::keyRelease(w->form()->组合框_帐户, Qt::Key_Return);
  EXPECT_NE(shown_main_window(), nullptr);
  EXPECT_EQ(state().current_user_name, "admin");
}

TEST_F(Login, PermissionFlagsDisablePageButtons) {
  struct Case {
    const char* flags;
    // Positions are 1-based; button n follows flag n-2, and anything but "1" disables it. For
    // "1|0|x||1|0|1|1|1|", the flags 0, x, "" and 0 at indexes 1, 2, 3 and 5 disable buttons 3, 4,
    // 5 and 7. For "1|1|", buttons 5 to 7 have no flag and are disabled too. Button 1 is checked
    // and button 8 stays enabled in every case.
    std::vector<int> disabled;  // toolbar positions
  } cases[] = {
      {"1|1|1|1|1|1|1|1|1|", {}},
      {"0|1|1|1|1|1|1|1|1|", {2}},
      {"1|0|x||1|0|1|1|1|", {3, 4, 5, 7}},
      {"1|1|", {4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    state().user_permissions = QString(c.flags).split('|');
    MainWindow main;
    QToolBar* bar = main.form()->工具条EX1;
    ASSERT_EQ(toolbar_button_count(bar), 8);
    EXPECT_TRUE(toolbar_button(bar, 1)->isChecked());
    for (int n = 1; n <= 8; ++n) {
      const bool off = std::find(c.disabled.begin(), c.disabled.end(), n) != c.disabled.end();
      EXPECT_EQ(toolbar_button(bar, n)->isEnabled(), !off) << c.flags << " button " << n;
    }
  }
}

TEST_F(Login, RememberedPasswordsAreForTheOwnerOnlyAndKeepTheirQuotes) {
  struct OpenUmask {
    // Umask 022 makes the first write leave the file at 0644, the mode the login must narrow; the
    // destructor restores the previous umask.
    mode_t previous = ::umask(022);
    ~OpenUmask() { ::umask(previous); }
  } open_umask;
  const auto mode = [&] {
    struct stat st {};
    return ::stat(QFile::encodeName(configuration()).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
  };
  // A file left readable by others, as an earlier version wrote it, is narrowed at the next login.
  ASSERT_TRUE(write_ini_value("admin", "帐户", "admin", configuration()));
  ASSERT_EQ(mode(), 0644u);
  // A password with double quotes checks that writing and reading the ini file keep the quotes.
  ASSERT_TRUE(database->connect()->run("update 登录 set 密码='\"q\"' where 姓名='收银员'"));
  {
    LoginWindow w;
    attempt(w, "收银员", "\"q\"", true);
  }
  ASSERT_TRUE(answers->messages.empty()) << answers->texts().join(" | ").toStdString();
  EXPECT_EQ(mode(), 0600u);
  EXPECT_EQ(read_ini_value("admin", "帐户", configuration()), "admin");

  LoginWindow next;
  ASSERT_EQ(next.form()->组合框_帐户->currentText(), "admin");
  // Index 1 is 收银员, because admin was written first; choosing it must fill in the quoted password
  // unchanged.
  next.form()->组合框_帐户->setCurrentIndex(1);
  emit next.form()->组合框_帐户->activated(1);
  EXPECT_EQ(next.form()->口令编辑框->text(), "\"q\"");
}

TEST_F(Login, TypedAccountNamesAreNeitherCompletedNorSwitchedTo) {
  write_ini_value("admin", "帐户", "admin", configuration());
  write_ini_value("admin", "密码", "123456", configuration());
  write_ini_value("admin", "记忆", "真", configuration());
  write_ini_value("收银员", "帐户", "收银员", configuration());
  write_ini_value("收银员", "密码", "pw1", configuration());
  write_ini_value("收银员", "记忆", "真", configuration());
  LoginWindow w;
  w.show();
  QComboBox* accounts = w.form()->组合框_帐户;
  EXPECT_EQ(accounts->completer(), nullptr);
  ASSERT_EQ(accounts->currentText(), "admin");
  // Typing the other account's name and leaving the box keeps the typed password.
  accounts->setEditText("收银员");
  w.form()->口令编辑框->setText("typed");
  // Finishing the edit with another remembered account's name typed must not load that account's
  // password over the typed one.
  emit accounts->lineEdit()->editingFinished();  // what leaving the box or Enter gives
  EXPECT_EQ(w.form()->口令编辑框->text(), "typed");
  accounts->lineEdit()->clear();
  // Typing "ad" must not complete to admin, since the box has no completer.
  QTest::keyClicks(accounts->lineEdit(), "ad");
  EXPECT_EQ(accounts->currentText(), "ad") << "no inline completion";
}
