#include "backoffice/settings/settings_window.h"
#include "core/kit/caption_row.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolBar>

#include "backoffice/settings/settings_page_tools.h"
#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/settings_save.h"
#include "core/kit/enter_key.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "ui_SettingsWindow.h"
#include "core/state/failure_text.h"

namespace {

constexpr int kPageCount = 9;
constexpr int kWindowHeight = 450;
// The highest a window may be on a 1024×768 screen, with its title bar and the desktop's panel.
constexpr int kTallestWindow = 680;
// What the window holds around a page: its frame's and base panel's margins.
constexpr int kPageFrame = 40;


}  // namespace

SettingsWindow::SettingsWindow(const QString& tag, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SettingsWindow>()), tag_(tag) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  align_caption_words(ui->标签_25, {ui->大类_编辑框, ui->大类_名称编辑框});
  align_caption_words(ui->标签_26, {ui->锅底_名称编辑框, ui->锅底_价格编辑框});
  // Each period's caption row: a word over each price box, the period's name over its start box
  // (the normal period has no times: its remark stands where they would).
  align_caption_words(ui->标签_7, {ui->设置_正常老人编辑框, ui->设置_正常成人编辑框, ui->设置_正常儿童编辑框,
                                  ui->设置_中午开始编辑框});
  align_caption_words(ui->标签_8, {ui->设置_中午老人编辑框, ui->设置_中午成人编辑框, ui->设置_中午儿童编辑框,
                                  ui->设置_中午开始编辑框, ui->标签_9});
  align_caption_words(ui->标签_10, {ui->设置_夜晚老人编辑框, ui->设置_夜晚成人编辑框, ui->设置_夜晚儿童编辑框,
                                   ui->设置_夜晚开始编辑框, ui->标签_11});
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  bind_handlers();
  bind_printer_pages(*this);
  bind_maintenance_page(*this);
  bind_mail_and_prize_tools(*this);
  on_settings_created();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::bind_handlers() {
  connect(ui->导航_工具条, &QToolBar::actionTriggered, this, [this](QAction* a) { show_settings_page(a->data().toInt()); });
  connect(ui->滚动条EX1, &QScrollBar::valueChanged, this, &SettingsWindow::on_settings_scrolled);
  connect(ui->设置_循环价格选择框, &QCheckBox::clicked, this, &SettingsWindow::on_settings_period_price_toggled);
  connect(ui->设置锅底选择框, &QCheckBox::clicked, this, &SettingsWindow::on_settings_potbase_mode_toggled);
  connect(ui->分类工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { load_class_categories(toolbar_position(ui->分类工具条, a)); });
  connect(ui->设置_分类列表框, &QTableView::clicked, this, &SettingsWindow::on_settings_category_selected);
  connect(ui->分类_工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_category_toolbar_clicked(a->data().toInt()); });
  connect(ui->锅底_列表框, &QTableView::clicked, this, &SettingsWindow::on_settings_potbase_selected);
  connect(ui->锅底_工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_potbase_toolbar_clicked(a->data().toInt()); });
  connect(ui->设置_权限超级列表, &QTableView::clicked, this, &SettingsWindow::on_settings_user_selected);
  connect(ui->设置_权限列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_settings_permission_selected(ui->设置_权限列表框->row(item) + 1); });
  connect(ui->设置_权限工具条, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_settings_user_toolbar_clicked(a->data().toInt()); });
}

void SettingsWindow::on_settings_created() {
  ProgramState& s = state();
  apply_chosen_skin(ui->窗口EX1);
  // The pages scroll within a window of a fixed height, as the navigation suggests.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  resize(width(), kWindowHeight);
  pictures_.clear();
  load_class_toolbar();
  // The pages lie on top of each other in the base panel; the tab control only carried them.
  // A page taller than the window scrolls instead of squeezing its boxes below a line's height.
  auto* base = new QVBoxLayout(ui->分组底);
  base->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(ui->分组底);
  scroll->setObjectName("设置_页面滚动区");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // A click on a control that takes no focus (the placeholder buttons) must not hand it here.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  scroll->setWidget(holder);
  scroll->viewport()->setAutoFillBackground(false);
  base->addWidget(scroll);
  for (QLineEdit* box : findChildren<QLineEdit*>()) box->setMinimumHeight(22);
  auto* pages = new QGridLayout(holder);
  pages->setContentsMargins(4, 4, 4, 4);
  for (int n = 1; n <= kPageCount; ++n) {
    QWidget* panel = findChild<QGroupBox*>("分组" + QString::number(n));
    if (n > 1) panel->hide();
    pages->addWidget(panel, 0, 0);
  }
  ui->选择夹1->hide();
  const std::pair<const char*, const char*> buttons[] = {
      {"添加", "skin/anniu_skin/tianjia.png"}, {"修改", "skin/anniu_skin/xiugai.png"}, {"删除", "skin/anniu_skin/shanchu.png"}};
  for (QToolBar* bar : {ui->分类_工具条, ui->锅底_工具条, ui->设置_权限工具条}) {
    int id = 0;
    for (const auto& [caption, picture] : buttons) {
      ++id;
      const QString file = bar == ui->设置_权限工具条 && id == 1 ? "skin/anniu_skin/tianjiahuiyuan.png" : picture;
      QAction* a = toolbar_add_button(bar, caption, run_file(file), bar != ui->设置_权限工具条);
      a->setData(id);
      if (QWidget* w = bar->widgetForAction(a)) w->setFixedWidth(80);
    }
  }
  list_set_columns(ui->设置_分类列表框, std::vector<std::pair<QString, int>>{{"id", 0}, {"名称", 200}, {"类名", 80}});
  list_set_columns(ui->设置_权限超级列表, std::vector<std::pair<QString, int>>{
                                               {"id", 30}, {"用户名", 60}, {"密码", 0}, {"类型", 80}, {"权限", 0}, {"座位权限", 0}});
  show_settings_values();
  for (int i = 1; i <= ui->选择夹1->count(); ++i)
    toolbar_add_button(ui->导航_工具条, ui->选择夹1->tabText(i - 1), run_file("skin/anniu_skin/shezhi.png"), true)
        ->setData(i);
  s.hotpot_field_names = QStringList{"id", "锅底名称", "锅底价格"};
  list_add_columns(ui->锅底_列表框, s.hotpot_field_names);
  list_set_column_width(ui->锅底_列表框, 2, 200);
  list_set_column_width(ui->锅底_列表框, 3, 200);
  // The window was 450 high for a smaller font: here it takes the height of its tallest page, as
  // far as the screen allows, so that the page scroll bar and the window's own do not both show.
  int tallest = 0;
  for (int n = 1; n <= kPageCount; ++n) {
    auto* page = findChild<QGroupBox*>("分组" + QString::number(n));
    // Laid out now, rows of nested layouts included, as it will be once shown.
    for (QLayout* l : page->findChildren<QLayout*>()) l->activate();
    tallest = std::max(tallest, page->sizeHint().height());
  }
  resize(width(), std::clamp(tallest + kPageFrame, kWindowHeight, kTallestWindow));
  const std::pair<const char*, int> tags[] = {{"fl", 5}, {"gd", 6}, {"jfdh", 7}, {"xtsz", 1}};
  int first = 1;
  for (const auto& [name, page] : tags)
    if (tag_ == name) first = page;
  show_settings_page(first);
  ui->设置_类型组合框->clear();
  ui->设置_类型组合框->addItem("超级管理员", 1);
  ui->设置_类型组合框->addItem("操作员", 2);
  ui->设置_类型组合框->setCurrentIndex(1);
  load_settings_area_combo();
}

void SettingsWindow::show_settings_page(int page) {
  if (page < 1 || page > kPageCount) return;
  toolbar_select(ui->导航_工具条, page);
  for (int n = 1; n <= kPageCount; ++n)
    if (n != page) findChild<QGroupBox*>("分组" + QString::number(n))->hide();
  findChild<QGroupBox*>("分组" + QString::number(page))->show();
  shown_page_ = page;
  {
    // Moving the bar here is not the user's scrolling.
    const QSignalBlocker quiet(ui->滚动条EX1);
    ui->滚动条EX1->setValue((page - 1) * 10);
  }
  switch (page) {
    case 3: load_printer_page(*this); break;
    case 4: load_template_page(*this); break;
    case 5:
      ui->大类_编辑框->setEnabled(false);
      load_class_categories(1);
      break;
    case 6: fill_hotpot_list(); break;
    case 7:
      fill_permission_items();
      fill_user_list();
      break;
    case 8: load_maintenance_page(*this); break;
    default: break;
  }
}

void SettingsWindow::on_settings_scrolled() {
  const int position = ui->滚动条EX1->value();
  if (position % 10 == 0 && position >= 0 && position <= 80) show_settings_page(position / 10 + 1);
}

void SettingsWindow::reject() {
  if (!closed_) on_settings_closing();
  closed_ = true;
  QDialog::reject();
}

// Closing is never refused: what may be saved is written, each refused box keeps its stored value
// and is named, then the window goes.
void SettingsWindow::on_settings_closing() {
  save_settings();
  pictures_.clear();
}

void SettingsWindow::set_form_texts(const SettingsFormTexts& texts) {
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    if (auto* edit = findChild<QLineEdit*>(it.key())) edit->setText(it.value());
    else if (auto* box = findChild<QCheckBox*>(it.key())) box->setChecked(it.value() == "是");
    else if (auto* text = findChild<QPlainTextEdit*>(it.key())) text->setPlainText(template_for_edit(it.value()));
  }
}

SettingsFormTexts SettingsWindow::read_settings_form() const {
  SettingsFormTexts form;
  for (const QLineEdit* edit : findChildren<QLineEdit*>()) form[edit->objectName()] = edit->text();
  for (const QCheckBox* box : findChildren<QCheckBox*>()) form[box->objectName()] = box->isChecked() ? "是" : "否";
  for (const QPlainTextEdit* text : findChildren<QPlainTextEdit*>())
    form[text->objectName()] = template_for_storage(text->toPlainText());
  return form;
}

void SettingsWindow::show_settings_values() {
  const ShownSettings shown = shown_settings_values(state().settings_row);
  set_form_texts(shown.texts);
  opened_form_ = read_settings_form();
  for (const QString& box : period_price_boxes()) findChild<QLineEdit*>(box)->setEnabled(shown.period_boxes_enabled);
  ui->设置_锅底编辑框->setEnabled(shown.hotpot_fee_enabled);
}

void SettingsWindow::on_settings_period_price_toggled() {
  const bool on = ui->设置_循环价格选择框->isChecked();
  for (const QString& box : period_price_boxes()) findChild<QLineEdit*>(box)->setEnabled(on);
}

void SettingsWindow::save_settings() {
  ProgramState& s = state();
  db::Connection* c = s.db_connection.get();
  const ColumnLimits limits = c ? read_settings_column_limits(*c) : ColumnLimits();
  const SettingsToSave to_save = settings_to_save(read_settings_form(), opened_form_, limits);
  const SettingsSaveResult result = c ? save_settings_row(*c, compose_settings_values(to_save.form)) : SettingsSaveResult();
  if (result.unknown) {
    // The program keeps the settings it runs with until the row is known to hold the new ones.
    show_message(unknown_outcome_message("保存设置", record_to_check("重新打开的系统设置窗口", "各项设置"), result.error),
                 MessageError, s.skin_picture);
    return;
  }
  if (!result.saved) {
    show_message(with_reason("修改失败", c ? result.error : kNoConnectionReason), MessageError, s.skin_picture);
    return;
  }
  apply_saved_settings();
  if (!to_save.refused.empty()) show_message(refused_settings_message(to_save.refused), MessageError, s.skin_picture);
  if (result.hotpot_switch_kept) show_message("当前有开台状态，不可切换状态！", MessageError, s.skin_picture);
}

void register_settings_window() {
  register_settings_window_opener([](const QString& tag, QWidget* parent) {
    SettingsWindow window(tag, parent);
    open_modal(window);
  });
}
