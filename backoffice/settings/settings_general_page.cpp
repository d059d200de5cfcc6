/*
 * Shows and reads back the general settings tab. show_values copies a GeneralSettings into the
 * boxes and values builds one from them, field by field in the same order, with elder, adult and
 * child prices for each period. Two switches guard other boxes. The period price switch enables
 * the noon and night prices and times. The pot base switch enables the pot base amount, and it
 * refuses to change while a table is open or the floor cannot be read.
 */
#include "backoffice/settings/settings_general_page.h"

#include <QCheckBox>
#include <QLineEdit>

#include "backoffice/stores/lookup_values.h"
#include "core/kit/caption_row.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "ui_SettingsGeneralPage.h"

namespace {

// Each price triple maps elder, adult and child to its three boxes; prices below reads them back
// in the same order.
void show_prices(const PriceTriple& p, QLineEdit* elder, QLineEdit* adult, QLineEdit* child) {
  elder->setText(p.elder);
  adult->setText(p.adult);
  child->setText(p.child);
}

PriceTriple prices(const QLineEdit* elder, const QLineEdit* adult, const QLineEdit* child) {
  return {elder->text(), adult->text(), child->text()};
}

}  // namespace

SettingsGeneralPage::SettingsGeneralPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsGeneralPage>()) {
  ui->setupUi(this);
  // Each period's caption row: a word over each price box, the period's name over its start box
  // (the normal period has no times: its remark stands where they would).
  align_caption_words(ui->标签_7, {ui->设置_正常老人编辑框, ui->设置_正常成人编辑框, ui->设置_正常儿童编辑框,
                                  ui->设置_中午开始编辑框});
  align_caption_words(ui->标签_8, {ui->设置_中午老人编辑框, ui->设置_中午成人编辑框, ui->设置_中午儿童编辑框,
                                  ui->设置_中午开始编辑框, ui->标签_9});
  align_caption_words(ui->标签_10, {ui->设置_夜晚老人编辑框, ui->设置_夜晚成人编辑框, ui->设置_夜晚儿童编辑框,
                                   ui->设置_夜晚开始编辑框, ui->标签_11});
  // clicked fires only on a user's click, not on setChecked, so show_values brings the dependent
  // boxes in line itself.
  connect(ui->设置_循环价格选择框, &QCheckBox::clicked, this, &SettingsGeneralPage::on_period_price_toggled);
  connect(ui->设置锅底选择框, &QCheckBox::clicked, this, &SettingsGeneralPage::on_potbase_mode_toggled);
}

SettingsGeneralPage::~SettingsGeneralPage() = default;

void SettingsGeneralPage::show_values(const GeneralSettings& v) {
  ui->设置_店名编辑框->setText(v.店名);
  ui->设置_电话编辑框->setText(v.联系电话);
  ui->设置_qq编辑框->setText(v.qq号码);
  ui->设置_限时编辑框->setText(v.设置限时);
  ui->设置_押金编辑框->setText(v.押金);
  ui->设置_餐具编辑框->setText(v.餐具);
  ui->设置_积分编辑框->setText(v.积分);
  ui->设置_锅底编辑框->setText(v.锅底金额);
  ui->设置锅底选择框->setChecked(v.一桌一锅底);
  ui->设置_帮助选择框->setChecked(v.帮助提示);
  ui->开启无限库存选择框->setChecked(v.无限库存);
  ui->设置_升级选择框->setChecked(v.新版提示);
  ui->设置_托盘选择框->setChecked(v.托盘提示);
  ui->设置_循环价格选择框->setChecked(v.循环时间);
  show_prices(v.其他价格, ui->设置_正常老人编辑框, ui->设置_正常成人编辑框, ui->设置_正常儿童编辑框);
  show_prices(v.中午价格, ui->设置_中午老人编辑框, ui->设置_中午成人编辑框, ui->设置_中午儿童编辑框);
  show_prices(v.晚上价格, ui->设置_夜晚老人编辑框, ui->设置_夜晚成人编辑框, ui->设置_夜晚儿童编辑框);
  ui->设置_中午开始编辑框->setText(v.中午时间.start);
  ui->设置_中午结束编辑框->setText(v.中午时间.end);
  ui->设置_夜晚开始编辑框->setText(v.晚上时间.start);
  ui->设置_夜晚结束编辑框->setText(v.晚上时间.end);
  // The setChecked calls above emit no clicked, so the period boxes and the pot base amount are
  // enabled here to match the loaded switches.
  on_period_price_toggled();
  ui->设置_锅底编辑框->setEnabled(v.一桌一锅底);
}

GeneralSettings SettingsGeneralPage::values() const {
  GeneralSettings v;
  v.店名 = ui->设置_店名编辑框->text();
  v.联系电话 = ui->设置_电话编辑框->text();
  v.qq号码 = ui->设置_qq编辑框->text();
  v.设置限时 = ui->设置_限时编辑框->text();
  v.押金 = ui->设置_押金编辑框->text();
  v.餐具 = ui->设置_餐具编辑框->text();
  v.积分 = ui->设置_积分编辑框->text();
  v.锅底金额 = ui->设置_锅底编辑框->text();
  v.一桌一锅底 = ui->设置锅底选择框->isChecked();
  v.帮助提示 = ui->设置_帮助选择框->isChecked();
  v.无限库存 = ui->开启无限库存选择框->isChecked();
  v.新版提示 = ui->设置_升级选择框->isChecked();
  v.托盘提示 = ui->设置_托盘选择框->isChecked();
  v.循环时间 = ui->设置_循环价格选择框->isChecked();
  v.其他价格 = prices(ui->设置_正常老人编辑框, ui->设置_正常成人编辑框, ui->设置_正常儿童编辑框);
  v.中午价格 = prices(ui->设置_中午老人编辑框, ui->设置_中午成人编辑框, ui->设置_中午儿童编辑框);
  v.晚上价格 = prices(ui->设置_夜晚老人编辑框, ui->设置_夜晚成人编辑框, ui->设置_夜晚儿童编辑框);
  v.中午时间 = {ui->设置_中午开始编辑框->text(), ui->设置_中午结束编辑框->text()};
  v.晚上时间 = {ui->设置_夜晚开始编辑框->text(), ui->设置_夜晚结束编辑框->text()};
  return v;
}

void SettingsGeneralPage::on_period_price_toggled() {
  const bool on = ui->设置_循环价格选择框->isChecked();
  // Ten boxes follow the switch: noon and night prices with their start and end times; the normal
  // prices stay usable.
  for (QLineEdit* box : {ui->设置_中午老人编辑框, ui->设置_中午成人编辑框, ui->设置_中午儿童编辑框, ui->设置_中午开始编辑框,
                         ui->设置_中午结束编辑框, ui->设置_夜晚老人编辑框, ui->设置_夜晚成人编辑框, ui->设置_夜晚儿童编辑框,
                         ui->设置_夜晚开始编辑框, ui->设置_夜晚结束编辑框})
    box->setEnabled(on);
}

void SettingsGeneralPage::on_potbase_mode_toggled() {
  db::Connection* c = state().db_connection.get();
  // When the floor cannot be read the switch is refused as well: it might be open.
  const std::optional<bool> open = c ? any_table_open(*c) : std::nullopt;
  if (!open || *open) {
    show_message("当前有开台状态，不可切换状态！", MessageError, state().skin_picture);
    // clicked comes after the box has already flipped, so flipping it back undoes the click, and
    // setChecked emits no clicked, so no loop starts. Example: the box is off, the user checks it
    // while a table is open, and it ends unchecked with the amount box unchanged.
    ui->设置锅底选择框->setChecked(!ui->设置锅底选择框->isChecked());
    return;
  }
  // Reached only when no table is open; the amount box is usable exactly while one pot base per
  // table is chosen.
  ui->设置_锅底编辑框->setEnabled(ui->设置锅底选择框->isChecked());
}
