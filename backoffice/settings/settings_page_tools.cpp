/*
 * Binds and loads the printer, template, maintenance and mail and prize-tool parts of the settings
 * window in an inert form: each bind disables the buttons it covers, and each load does nothing.
 */
#include "settings_page_tools.h"

#include <QPushButton>

#include "settings_window.h"
#include "ui_SettingsWindow.h"

// Until these pages act, their buttons are disabled rather than doing nothing when clicked.

void bind_printer_pages(SettingsWindow& window) {
  window.form()->打印_测试按钮->setEnabled(false);
}

// Nothing is read when this page is shown.
void load_printer_page(SettingsWindow&) {}

void load_template_page(SettingsWindow&) {}

void bind_maintenance_page(SettingsWindow& window) {
  Ui::SettingsWindow* ui = window.form();
  for (QPushButton* b : {ui->设置_初始数据库按钮, ui->备份_数据库按钮, ui->设置_删除按钮}) b->setEnabled(false);
}

void load_maintenance_page(SettingsWindow&) {}

void bind_mail_and_prize_tools(SettingsWindow& window) {
  Ui::SettingsWindow* ui = window.form();
  for (QPushButton* b : {ui->设置_发送测试按钮, ui->初始抽奖次数按钮, ui->图标目录按钮}) b->setEnabled(false);
}
