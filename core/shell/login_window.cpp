#include "core/shell/login_window.h"

#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include "core/state/program_connection.h"
#include "core/kit/enter_key.h"
#include "core/kit/skin.h"
#include "core/kit/skin_picture.h"
#include "core/shell/local_db_service.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/program_links.h"
#include "core/shell/shell_state.h"
#include "core/shell/start_checks.h"
#include "core/shell/update_check.h"
#include "core/state/permissions.h"
#include "core/state/program_end.h"
#include "core/state/program_state.h"
#include "core/state/settings_store.h"
#include "gbk.h"
#include "helpers.h"
#include "ini_file.h"
#include "sound_player.h"
#include "ui_LoginWindow.h"
#include "core/state/failure_text.h"

namespace {

QString banner_file() { return run_file("skin/logo_skin/bj6.png"); }
QString account_picture_file() { return run_file("skin/xingbie_skin/dl.png"); }

}  // namespace

LoginWindow::LoginWindow(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::LoginWindow>()) {
  ui->setupUi(this);
  // The pictures decode and the database connects on other cores during the first wait; begun
  // once the form is built, they do not slow the form's first font look-ups on a busy machine.
  // Nothing else touches a connection not made yet until on_login_created takes it. One made
  // before is in use (its hooks show windows) and is reconnected on this thread.
  begin_chosen_skin_decode();
  start_picture_file_decode(banner_file());
  start_picture_file_decode(account_picture_file());
  if (!state().db_connection)
    connecting_ = std::async(std::launch::async, [] {
      Connected c{connect_and_upgrade_db(), program_connection_open(), std::nullopt};
      if (c.connected) c.update_hint = read_update_hint(*state().db_connection);
      return c;
    });
  ui->超级链接框1->setText(QString("<a href=\"%1\">官方网站</a>").arg(web_site_url()));
  // Opened here rather than by the label, which would say nothing when no browser opens it.
  connect(ui->超级链接框1, &QLabel::linkActivated, this, [](const QString& link) { open_web_address(link); });
  setAttribute(Qt::WA_DeleteOnClose);
  // Only a choice from the list fills the password: a typed name never switches the account
  // (no inline completion, no selection by a matching name on Enter or on leaving the box).
  ui->组合框_帐户->setCompleter(nullptr);
  // The box itself would pick an item whose name matches the typed text (ignoring case) when
  // editing ends or Enter is pressed, and report it as a choice: cut those two wires.
  QObject::disconnect(ui->组合框_帐户->lineEdit(), &QLineEdit::editingFinished, ui->组合框_帐户, nullptr);
  QObject::disconnect(ui->组合框_帐户->lineEdit(), &QLineEdit::returnPressed, ui->组合框_帐户, nullptr);
  connect(ui->组合框_帐户, &QComboBox::activated, this, &LoginWindow::on_login_account_selected);
  connect(ui->登录按钮, &QPushButton::clicked, this, &LoginWindow::on_login_clicked);
  // The released Tab counts wherever the focus is (the combo box keeps its edit's releases).
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
  act_on_enter_release(this, [this] { on_login_clicked(); });
  on_login_created();
}

LoginWindow::~LoginWindow() { on_login_destroyed(); }

void LoginWindow::on_login_created() {
  ProgramState& s = state();
  shell_state().login_image_list->clear();
  // The connection (begun in the constructor, or remade here) is made during the first wait.
  QString upgrade_errors;
  std::optional<QString> update_hint;
  wait_for_database_or_install([&] {  // ends the program when no database can be had
    if (!connecting_.valid()) {
      upgrade_errors = connect_and_upgrade_db();
      return;
    }
    Connected c = connecting_.get();
    upgrade_errors = c.upgrade_errors;
    // Read on that connection, or failed there: a server that just failed to answer is not asked
    // again on this thread, and the value read before stays.
    if (c.connected) update_hint = c.update_hint.value_or(s.settings_row.新版提示);
  });
  // The program still runs on a partly upgraded database, but the operator must know.
  if (!upgrade_errors.isEmpty()) show_message("数据库升级失败：\n" + upgrade_errors, MessageError, s.skin_picture);
  // The pictures decoded during the wait (the skin's bytes were read before it, for its messages).
  apply_skin(ui->窗口EX1, s.skin_picture);
  show_picture_file(ui->底图画板, banner_file());
  run_start_check(this);

  s.saved_accounts = read_ini_section_names(run_file("Configuration.ex"));
  {
    const QSignalBlocker quiet(ui->组合框_帐户);
    s.saved_account_index = 0;
    for (const QString& account : s.saved_accounts) {
      ++s.saved_account_index;
      const int picture = shell_state().login_image_list->add_file(account_picture_file());
      ui->组合框_帐户->addItem(QIcon(shell_state().login_image_list->at(picture)), account, s.saved_account_index);
    }
  }
  ui->选择框EX1->setChecked(false);
  ui->组合框_帐户->setCurrentIndex(ui->组合框_帐户->count() > 0 ? 0 : -1);
  on_login_account_selected();
  check_for_update(this, update_hint);
}

void LoginWindow::on_login_account_selected() {
  const QString file = get_current_directory() + "/Configuration.ex";
  const QString section = ui->组合框_帐户->currentText();
  ui->口令编辑框->setText(read_ini_value(section, "密码", file));
  const QString remembered = read_ini_value(section, "记忆", file);
  if (remembered == "真") ui->选择框EX1->setChecked(true);
  else if (remembered == "假") ui->选择框EX1->setChecked(false);
}

void LoginWindow::on_login_key(int key) {
  // Enter's release logs in (bound in the constructor).
  if (key != Qt::Key_Tab) return;
  if (ui->组合框_帐户->hasFocus()) ui->口令编辑框->setFocus(Qt::TabFocusReason);
  else ui->组合框_帐户->setFocus(Qt::TabFocusReason);
}

void LoginWindow::on_login_clicked() {
  // The login sound plays in a local event loop: a second Enter then must not log in twice.
  if (logged_in_) return;
  ProgramState& s = state();
  const QString account = ui->组合框_帐户->currentText();
  const QString password = ui->口令编辑框->text();
  // A server that cannot answer is no "no such account": say so and count no failure.
  if (!program_connection_open()) connect_and_upgrade_db();
  auto result = db::Lookup<OperatorAccount>::failure();
  // A name with characters outside GBK is no account's: the server could not even compare it.
  if (!gbk::holds(account)) result = {};
  else if (db::Connection* c = s.db_connection.get()) result = read_operator_account(*c, account);
  if (result.failed) {
    // The connector's own words after a failed connect are English: the cashier is told the cause.
    const db::Connection* c = s.db_connection.get();
    const QString why = c && db::is_connection_error(c->last_errno()) ? QString::fromUtf8(db::kServerNotAnsweringError)
                                                                     : failure_reason(c);
    show_message(with_reason("数据库连接失败！", why), MessageError, s.skin_picture);
    return;
  }
  const std::optional<OperatorAccount>& found = result.found;
  // The server compares without regard to case; the login does not.
  const bool name_matches = found && found->name == account;
  if (name_matches && found->password == password) {
    logged_in_ = true;
    // The operator is known only now: a failed attempt leaves nobody's name or rights behind.
    set_current_operator(*found);
    const QString file = get_current_directory() + "/Configuration.ex";
    // It holds remembered passwords: for the operator's account only.
    constexpr auto kPrivate = IniFileAccess::OwnerOnly;
    write_ini_value(account, "帐户", account, file, kPrivate);
    const bool remember = ui->选择框EX1->isChecked();
    write_ini_value(account, "密码", remember ? password : QString(), file, kPrivate);
    write_ini_value(account, "记忆", remember ? "真" : "假", file, kPrivate);
    auto* main = new MainWindow;
    main->show();
    QFile sound(get_current_directory() + "/wav/提示.wav");
    if (sound.open(QIODevice::ReadOnly)) play_wav(sound.readAll(), true);
    close();
    return;
  }
  ++s.failed_login_count;
  if (s.failed_login_count >= 3) {
    show_message("用户口令不正确，请勿非法登录！", MessageError, s.skin_picture);
    close();
    end_program(1);
  }
  if (!name_matches) {
    show_message("无此账号", MessageError, s.skin_picture);
  } else {
    show_message("您的密码有误，请重新输入", MessageError, s.skin_picture);
    ui->口令编辑框->clear();
    ui->口令编辑框->setFocus();
  }
}

void LoginWindow::on_login_destroyed() {
  if (state_exists()) shell_state().login_image_list->clear();
}

bool LoginWindow::focusNextPrevChild(bool) {
  // Tab moves the focus when it is released (on_login_key), not when it is pressed.
  return true;
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease) {
    keyReleaseEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void LoginWindow::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  on_login_key(event->key());
}
