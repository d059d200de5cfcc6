// Pages 5 (category values) and 6 (hot-pot bases) of the settings window.
#include "backoffice/settings/settings_lookup_pages.h"

#include <QAction>
#include <QLineEdit>
#include <QToolBar>

#include <functional>

#include "backoffice/stores/lookup_values.h"
#include "core/kit/caption_row.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "money.h"
#include "ui_SettingsCategoriesPage.h"
#include "ui_SettingsHotpotPage.h"
#include "core/state/failure_text.h"

namespace {

// Every message from these pages is shown with the program's skin picture.
void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }

// The id of the list's selected row; 0 when no row is selected.
std::int64_t selected_id(QTableView* list) {
  // Rows and columns count from 1 here: a row of 0 or less means no selection, and column 1 holds
  // the id column, which has width 0 on the category list.
  const int row = list_current_row(list);
  return row > 0 ? list_cell(list, row, 1).toLongLong() : 0;
}

// What the add (1), modify (2) and delete (3) buttons of a lookup page say.
struct LookupMessages {
  // Shown when write reports LookupChange::EmptyName.
  QString empty_name;
  // Shown as an error on LookupChange::NameTaken, before the focus goes back to the name box.
  QString name_taken;
  // Shown when modify (2) is pressed with no row selected.
  QString no_row_to_modify;
  // Shown when delete (3) is pressed with no row selected.
  QString no_row_to_delete;
};

// One button of a lookup page: checks the selection, writes, tells and refills on success.
void act_on_lookup(int button, std::int64_t selected, const LookupMessages& m, QLineEdit* name_box,
                   const QString& text_refusal,
                   const std::function<LookupChange(int, std::int64_t)>& write, const std::function<void()>& refill) {
  // The numbers match the action data set by add_list_page_buttons; any other number is ignored.
  if (button < 1 || button > 3) return;
  // Modify and delete are refused before write runs, so write sees an id above 0 for them; add
  // ignores selected.
  if (button == 2 && selected <= 0) return tell(m.no_row_to_modify, MessageInformation);
  if (button == 3 && selected <= 0) return tell(m.no_row_to_delete, MessageInformation);
  // Each LookupChange from write maps to exactly one message; text_refusal is worked out by the
  // caller beforehand and shown only on Unstorable.
  switch (write(button, selected)) {
    case LookupChange::EmptyName: return tell(m.empty_name, MessageInformation);
    case LookupChange::EmptyClass: return tell("请选择左侧要添加项目", MessageInformation);
    case LookupChange::EmptyPrice: return tell("请填写价格", MessageInformation);
    case LookupChange::BadPrice: return tell(amount_refusal("锅底价格"), MessageInformation);
    case LookupChange::Unstorable: return tell(text_refusal, MessageError);
    case LookupChange::NameTaken:
      tell(m.name_taken, MessageError);
      // The focus returns to the name box so a taken name can be retyped at once.
      name_box->setFocus();
      return;
    case LookupChange::Done:
      tell(button == 1 ? "添加成功" : button == 2 ? "修改成功" : "删除数据成功", MessageInformation);
      // The list is refilled only on success and on an unknown outcome, never after a refusal.
      return refill();
    case LookupChange::Failed:
      // failure_reason gets the connection, which may be null here, together with a text saying
      // another till deleted the row.
      return tell(with_reason(button == 1 ? "添加失败" : button == 2 ? "修改失败" : "抱歉，删除数据失败！",
                              failure_reason(state().db_connection.get(), "该行已被其他收银台删除")),
                  MessageError);
    case LookupChange::Unknown: {
      db::Connection* c = state().db_connection.get();
      // Since it is unknown whether the write happened, the message names the action and what to
      // check in the list: whether the row is still there for delete, or the typed name for add
      // and modify, plus the connection's last error when there is one.
      tell(unknown_outcome_message(button == 1 ? "添加" : button == 2 ? "修改" : "删除",
                                   record_to_check("本页的列表", button == 3 ? "该行是否还在" : "“" + name_box->text() + "”"),
                                   c ? c->last_error() : QString()),
           MessageError);
      // The refill lets the user see in the list whether the change happened.
      return refill();
    }
  }
}

}  // namespace

// Two toolbars: 分类工具条 picks a category class by the clicked button's position, while 分类_工具条
// carries the add, modify and delete actions numbered 1 to 3.
SettingsCategoriesPage::SettingsCategoriesPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsCategoriesPage>()) {
  ui->setupUi(this);
  // The captions are aligned with the class box and the name box.
  align_caption_words(ui->标签_25, {ui->大类_编辑框, ui->大类_名称编辑框});
  load_class_toolbar();
  add_list_page_buttons(ui->分类_工具条, "skin/anniu_skin/tianjia.png", true);
  // The id column has width 0, and column 3 shows each value's class.
  list_set_columns(ui->设置_分类列表框, std::vector<std::pair<QString, int>>{{"id", 0}, {"名称", 200}, {"类名", 80}});
  connect(ui->分类工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { load_class_categories(toolbar_position(ui->分类工具条, a)); });
  connect(ui->设置_分类列表框, &QTableView::clicked, this, &SettingsCategoriesPage::on_settings_category_selected);
  connect(ui->分类_工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_category_toolbar_clicked(a->data().toInt()); });
}

SettingsCategoriesPage::~SettingsCategoriesPage() = default;

void SettingsCategoriesPage::load() {
  // The class box is disabled, so the class comes only from the class toolbar or the selected row.
  ui->大类_编辑框->setEnabled(false);
  // The first class button is the one shown.
  load_class_categories(1);
}

void SettingsCategoriesPage::load_class_toolbar() {
  ui->分类工具条->clear();
  const auto classes = state().db_connection ? read_category_classes(*state().db_connection) : std::nullopt;
  // No connection or a failed read leaves the class toolbar empty.
  if (!classes) return;
  const QString picture = get_current_directory() + "/skin/gonghutiao_skin/开卡.png";
  for (const QString& name : *classes)
    toolbar_add_button(ui->分类工具条, name, picture, true)->setData(toolbar_button_count(ui->分类工具条) + 1);
}

void SettingsCategoriesPage::load_class_categories(int class_button) {
  // An out-of-range position finds no button, so the class is empty and the list is read for an
  // empty class.
  const QAction* button = toolbar_button(ui->分类工具条, class_button);
  const QString category_class = button ? button->text() : QString();
  toolbar_select(ui->分类工具条, class_button);
  ui->大类_编辑框->setText(category_class);
  db::Connection* c = state().db_connection.get();
  // Without a connection fill_list gets no value.
  fill_list(ui->设置_分类列表框, c ? read_category_value_list(*c, category_class) : std::nullopt);
}

void SettingsCategoriesPage::on_settings_category_selected() {
  const int row = list_current_row(ui->设置_分类列表框);
  // Clicking outside any row leaves both boxes as they are.
  if (row <= 0) return;
  // Column 3 holds the class and column 2 the name, so modify sends back the row's own class
  // unless it is edited.
  ui->大类_编辑框->setText(list_cell(ui->设置_分类列表框, row, 3));
  ui->大类_名称编辑框->setText(list_cell(ui->设置_分类列表框, row, 2));
}

void SettingsCategoriesPage::on_settings_category_toolbar_clicked(int button) {
  toolbar_select(ui->分类_工具条, button);
  db::Connection* c = state().db_connection.get();
  // The name and class are read once here; the lambdas capture them by reference and run only
  // inside act_on_lookup, while these locals are still alive.
  const QString name = ui->大类_名称编辑框->text();
  const QString category_class = ui->大类_编辑框->text();
  const LookupMessages messages{"请添加分类名称", "该类型名称已经存在", "请选择要修改的分类", "请选择要删除的行"};
  act_on_lookup(
      button, selected_id(ui->设置_分类列表框), messages, ui->大类_名称编辑框, category_text_refusal(name, category_class),
      [&](int b, std::int64_t id) {
        // A missing connection is reported as an ordinary failure.
        if (!c) return LookupChange::Failed;
        if (b == 1) return add_category_value(*c, name, category_class);
        return b == 2 ? modify_category_value(*c, id, name, category_class) : delete_category_value(*c, id);
      },
      [&] {
        fill_list(ui->设置_分类列表框, c ? read_category_value_list(*c, category_class) : std::nullopt);
        ui->大类_名称编辑框->clear();
        // After a change, the goods type and unit lists are refreshed as well.
        refresh_goods_type_and_unit_lists();
      });
}

SettingsHotpotPage::SettingsHotpotPage(QWidget* parent)
    : SettingsPage(parent), ui(std::make_unique<Ui::SettingsHotpotPage>()) {
  ui->setupUi(this);
  align_caption_words(ui->标签_26, {ui->锅底_名称编辑框, ui->锅底_价格编辑框});
  add_list_page_buttons(ui->锅底_工具条, "skin/anniu_skin/tianjia.png", true);
  ProgramState& s = state();
  // The column headings are kept in the shared program state, not in the page.
  s.hotpot_field_names = QStringList{"id", "锅底名称", "锅底价格"};
  list_add_columns(ui->锅底_列表框, s.hotpot_field_names);
  // Columns 2 (name) and 3 (price) are 200 wide.
  list_set_column_width(ui->锅底_列表框, 2, 200);
  list_set_column_width(ui->锅底_列表框, 3, 200);
  connect(ui->锅底_列表框, &QTableView::clicked, this, &SettingsHotpotPage::on_settings_potbase_selected);
  connect(ui->锅底_工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_potbase_toolbar_clicked(a->data().toInt()); });
}

SettingsHotpotPage::~SettingsHotpotPage() = default;

void SettingsHotpotPage::fill_hotpot_list() {
  ProgramState& s = state();
  // Each refill first replaces the shared field names with the shorter headings.
  s.hotpot_field_names = QStringList{"id", "锅底", "价格"};
  fill_list(ui->锅底_列表框, s.db_connection ? read_hotpot_base_list(*s.db_connection) : std::nullopt);
}

void SettingsHotpotPage::on_settings_potbase_selected() {
  const int row = list_current_row(ui->锅底_列表框);
  // Clicking outside any row leaves both boxes as they are.
  if (row <= 0) return;
  // Column 2 holds the name and column 3 the price.
  ui->锅底_名称编辑框->setText(list_cell(ui->锅底_列表框, row, 2));
  ui->锅底_价格编辑框->setText(list_cell(ui->锅底_列表框, row, 3));
}

void SettingsHotpotPage::on_settings_potbase_toolbar_clicked(int button) {
  toolbar_select(ui->锅底_工具条, button);
  db::Connection* c = state().db_connection.get();
  const QString name = ui->锅底_名称编辑框->text();
  const QString price = ui->锅底_价格编辑框->text();
  const LookupMessages messages{"请添加锅底名称", "该锅底名称已经存在", "请选择要修改的锅底行", "请选择要删除的锅底行"};
  act_on_lookup(
      button, selected_id(ui->锅底_列表框), messages, ui->锅底_名称编辑框, hotpot_text_refusal(name, price),
      [&](int b, std::int64_t id) {
        // A missing connection is reported as an ordinary failure.
        if (!c) return LookupChange::Failed;
        if (b == 1) return add_hotpot_base(*c, name, price);
        return b == 2 ? modify_hotpot_base(*c, id, name, price) : delete_hotpot_base(*c, id);
      },
      [&] {
        fill_hotpot_list();
        // After a refill both boxes are cleared, so the next add starts empty.
        ui->锅底_名称编辑框->clear();
        ui->锅底_价格编辑框->clear();
      });
}
