/*
 * Moves the mail page's seven text boxes and three check boxes to and from MailSettings, and tests
 * a login with the server, port, account and password exactly as they stand in the boxes. The test
 * goes through run_mail_work, which gets the work, this page as context and a callback for the
 * outcome. The button is disabled from the click until either that callback or a failed start
 * enables it again.
 */
#include "backoffice/settings/settings_mail_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "backoffice/stores/mail_report.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "ui_SettingsMailPage.h"

SettingsMailPage::SettingsMailPage(QWidget* parent) : SettingsPage(parent), ui(std::make_unique<Ui::SettingsMailPage>()) {
  ui->setupUi(this);
  connect(ui->设置_发送测试按钮, &QPushButton::clicked, this, &SettingsMailPage::on_mail_test_clicked);
}

SettingsMailPage::~SettingsMailPage() = default;

void SettingsMailPage::show_values(const MailSettings& v) {
  ui->邮件_邮箱编辑框->setText(v.邮箱);
  ui->邮件_端口编辑框->setText(v.端口);
  ui->邮件_账号编辑框->setText(v.账号);
  ui->邮件_密码编辑框->setText(v.密码);
  ui->邮件_接收人编辑框->setText(v.接收人);
  ui->邮件_标题编辑框->setText(v.标题);
  ui->邮件_时间编辑框->setText(v.时间);
  ui->邮件_开启选择框->setChecked(v.开启);
  ui->邮件_库存选择框->setChecked(v.库存);
  ui->邮件_账单选择框->setChecked(v.账单);
}

MailSettings SettingsMailPage::values() const {
  // The braces fill MailSettings in its member order, the same order show_values reads; reordering
  // either side swaps fields.
  return {ui->邮件_邮箱编辑框->text(),   ui->邮件_端口编辑框->text(),    ui->邮件_账号编辑框->text(),
          ui->邮件_密码编辑框->text(),   ui->邮件_接收人编辑框->text(),  ui->邮件_标题编辑框->text(),
          ui->邮件_时间编辑框->text(),   ui->邮件_开启选择框->isChecked(), ui->邮件_库存选择框->isChecked(),
          ui->邮件_账单选择框->isChecked()};
}

// Tests the account as typed (not as saved) on a worker: a slow mail server never freezes the
// window, and the button stays disabled until the answer is shown.
void SettingsMailPage::on_mail_test_clicked() {
  QPushButton* button = ui->设置_发送测试按钮;
  // The texts are copied into locals and captured by value, so the worker never reads the widgets.
  const QString domain = ui->邮件_邮箱编辑框->text(), port = ui->邮件_端口编辑框->text();
  const QString account = ui->邮件_账号编辑框->text(), password = ui->邮件_密码编辑框->text();
  button->setEnabled(false);
  const bool started = run_mail_work([=] { return test_mail_login(domain, port, account, password); }, this,
                                     [button](const MailOutcome& outcome) {
                                       button->setEnabled(true);
                                       show_message(outcome.message, outcome.type, state().skin_picture);
                                     });
  // When the work could not be started, the button is re-enabled here and the server failure
  // message is shown instead.
  if (started) return;
  button->setEnabled(true);
  show_message(kMailServerFailed, MessageError, state().skin_picture);
}
