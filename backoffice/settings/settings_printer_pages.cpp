// Pages 3 and 4 of the settings window: the default printer, the test page and the placeholder
// toolbar of the receipt templates.

#include <QAction>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

#include "backoffice/settings/settings_page_tools.h"
#include "backoffice/settings/settings_window.h"
#include "backoffice/stores/printer_choice.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "frontdesk/receipt/receipt_print.h"
#include "frontdesk/receipt/receipt_template.h"
#include "helpers.h"
#include "ui_SettingsWindow.h"

namespace {

// The printer list is refilled from the system each time, with each item keeping its 1-based
// position under Qt::UserRole.
void fill_printer_list(SettingsWindow& window) {
  QListWidget* list = window.form()->打印_设置列表框;
  list->clear();
  const PrinterList printers = read_printer_list(receipt_printer());
  const QIcon icon(get_current_directory() + "/skin/xingbie_skin/dyj.png");
  for (int i = 0; i < printers.names.size(); ++i) {
    auto* item = new QListWidgetItem(icon, printers.names[i], list);
    item->setData(Qt::UserRole, i + 1);
  }
  // A negative default_index means no default was found, so no row is made current.
  if (printers.default_index >= 0) list->setCurrentRow(printers.default_index);
}

void on_settings_printer_selected(SettingsWindow& window, QListWidgetItem* item) {
  const PrinterChoice choice = choose_default_printer(receipt_printer(), item->text());
  // The success message comes before the refill.
  if (choice.ok) show_message(QString::fromUtf8(kSetDefaultPrinterDone), MessageInformation, state().skin_picture);
  // Refilled either way: the mark shows the default the system really has.
  fill_printer_list(window);
  // The error comes after the refill, so the list already marks the default that still holds.
  if (!choice.ok) show_message(choice.message, MessageError, state().skin_picture);
}

void on_settings_print_test_clicked() {
  const PrintResult printed = print_test_page(receipt_printer());
  // Only a failure shows a message.
  if (!printed.ok) show_message(printed.error, MessageError, state().skin_picture);
}

void on_settings_placeholder_clicked(SettingsWindow& window, QAction* button) {
  Ui::SettingsWindow* ui = window.form();
  // The placeholder goes into whichever template box has the focus; if the 打印 box does not have
  // it, the 二消 box gets it.
  QPlainTextEdit* box = ui->打印_模板编辑框->hasFocus() ? ui->打印_模板编辑框 : ui->二消打印_模板编辑框;
  // The text is inserted at that box's cursor.
  box->insertPlainText(button->text());
}

}  // namespace

// Each connection uses the window as context, so Qt drops it when the window is destroyed; the
// lambdas hold the window by reference.
void bind_printer_pages(SettingsWindow& window) {
  Ui::SettingsWindow* ui = window.form();
  QObject::connect(ui->打印_设置列表框, &QListWidget::itemClicked, &window,
                   [&window](QListWidgetItem* item) { on_settings_printer_selected(window, item); });
  QObject::connect(ui->打印_测试按钮, &QPushButton::clicked, &window, [] { on_settings_print_test_clicked(); });
  QObject::connect(ui->打印_标签工具条, &QToolBar::actionTriggered, &window,
                   [&window](QAction* a) { on_settings_placeholder_clicked(window, a); });
}

// Reading the printers again each time the page is shown keeps the default mark current.
void load_printer_page(SettingsWindow& window) { fill_printer_list(window); }

void load_template_page(SettingsWindow& window) {
  QToolBar* bar = window.form()->打印_标签工具条;
  // The placeholder toolbar is filled only once, so later shows return here at once.
  if (!bar->actions().isEmpty()) return;
  const QStringList& placeholders = receipt_placeholder_list();
  for (int i = 0; i < placeholders.size(); ++i) {
    QAction* a = bar->addAction(placeholders[i]);
    // Each placeholder keeps its 1-based position as data, e.g. the first gets 1.
    a->setData(i + 1);
    // The template being edited keeps the focus, so the click types where its cursor is.
    if (QWidget* button = bar->widgetForAction(a)) button->setFocusPolicy(Qt::NoFocus);
  }
}
