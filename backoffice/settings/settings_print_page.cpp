/*
 * Runs the print settings page: a list of the machine's printers with the default marked, a test
 * page on the receipt printer, and three pairs of a print switch and a copies box for the 结算, 二消
 * and 清台 receipts, mapped to PrintSettings. Clicking a printer asks choose_default_printer to make
 * it the default, and the list is then refilled from the system.
 */
#include "backoffice/settings/settings_print_page.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "backoffice/stores/printer_choice.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "frontdesk/receipt/receipt_print.h"
#include "helpers.h"
#include "ui_SettingsPrintPage.h"

namespace {

void on_print_test_clicked() {
  const PrintResult printed = print_test_page(receipt_printer());
  // Only a failure shows a message; a test page that prints stays silent.
  if (!printed.ok) show_message(printed.error, MessageError, state().skin_picture);
}

}  // namespace

SettingsPrintPage::SettingsPrintPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsPrintPage>()) {
  ui->setupUi(this);
  connect(ui->打印_设置列表框, &QListWidget::itemClicked, this, &SettingsPrintPage::on_printer_selected);
  connect(ui->打印_测试按钮, &QPushButton::clicked, this, [] { on_print_test_clicked(); });
}

SettingsPrintPage::~SettingsPrintPage() = default;

void SettingsPrintPage::load() {
  QListWidget* list = ui->打印_设置列表框;
  list->clear();
  const PrinterList printers = read_printer_list(receipt_printer());
  const QIcon icon(get_current_directory() + "/skin/xingbie_skin/dyj.png");
  for (int i = 0; i < printers.names.size(); ++i) {
    auto* item = new QListWidgetItem(icon, printers.names[i], list);
    // Each item keeps its 1-based position under Qt::UserRole, e.g. the first printer gets 1.
    item->setData(Qt::UserRole, i + 1);
  }
  // A negative default_index means no default was found, so no row is made current.
  if (printers.default_index >= 0) list->setCurrentRow(printers.default_index);
}

void SettingsPrintPage::on_printer_selected(QListWidgetItem* item) {
  const PrinterChoice choice = choose_default_printer(receipt_printer(), item->text());
  // The success message comes before the refill.
  if (choice.ok) show_message(QString::fromUtf8(kSetDefaultPrinterDone), MessageInformation, state().skin_picture);
  // Refilled either way: the mark shows the default the system really has.
  load();
  // The error comes after the refill, so the list already marks the default that still holds.
  if (!choice.ok) show_message(choice.message, MessageError, state().skin_picture);
}

void SettingsPrintPage::show_values(const PrintSettings& v) {
  ui->打印_开启选择框->setChecked(v.结算.print);
  ui->打印_页数编辑框->setText(v.结算.copies);
  ui->二消打印_开启选择框->setChecked(v.二消.print);
  ui->打印_二消页数编辑框->setText(v.二消.copies);
  ui->清台打印_开启选择框->setChecked(v.清台.print);
  ui->打印_清台页数编辑框->setText(v.清台.copies);
}

PrintSettings SettingsPrintPage::values() const {
  // The three pairs follow 结算, 二消, 清台, the same order show_values uses.
  return {{ui->打印_开启选择框->isChecked(), ui->打印_页数编辑框->text()},
          {ui->二消打印_开启选择框->isChecked(), ui->打印_二消页数编辑框->text()},
          {ui->清台打印_开启选择框->isChecked(), ui->打印_清台页数编辑框->text()}};
}
