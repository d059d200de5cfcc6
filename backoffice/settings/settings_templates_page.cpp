/*
 * Edits the two receipt templates and fills a toolbar of placeholders. A click on a placeholder
 * types its text at the cursor of whichever template box has the focus. Values pass through
 * template_for_edit when shown and template_for_storage when read back.
 */
#include "backoffice/settings/settings_templates_page.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>

#include "frontdesk/receipt/receipt_template.h"
#include "ui_SettingsTemplatesPage.h"

SettingsTemplatesPage::SettingsTemplatesPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsTemplatesPage>()) {
  ui->setupUi(this);
  connect(ui->打印_标签工具条, &QToolBar::actionTriggered, this, &SettingsTemplatesPage::on_placeholder_clicked);
}

SettingsTemplatesPage::~SettingsTemplatesPage() = default;

void SettingsTemplatesPage::load() {
  QToolBar* bar = ui->打印_标签工具条;
  // The toolbar is filled only once; a later load finds actions already there and leaves them.
  if (!bar->actions().isEmpty()) return;
  const QStringList& placeholders = receipt_placeholder_list();
  for (int i = 0; i < placeholders.size(); ++i) {
    QAction* a = bar->addAction(placeholders[i]);
    // The data counts from 1, but a click inserts the action's text, not its data.
    a->setData(i + 1);
    // The template being edited keeps the focus, so the click types where its cursor is.
    if (QWidget* button = bar->widgetForAction(a)) button->setFocusPolicy(Qt::NoFocus);
  }
}

void SettingsTemplatesPage::on_placeholder_clicked(QAction* button) {
  // Unless the first box has the focus, the text goes into the second box, even when neither box
  // has it.
  QPlainTextEdit* box = ui->打印_模板编辑框->hasFocus() ? ui->打印_模板编辑框 : ui->二消打印_模板编辑框;
  box->insertPlainText(button->text());
}

void SettingsTemplatesPage::show_values(const TemplateSettings& v) {
  ui->打印_模板编辑框->setPlainText(template_for_edit(v.模板));
  ui->二消打印_模板编辑框->setPlainText(template_for_edit(v.二消模板));
}

TemplateSettings SettingsTemplatesPage::values() const {
  return {template_for_storage(ui->打印_模板编辑框->toPlainText()),
          template_for_storage(ui->二消打印_模板编辑框->toPlainText())};
}
