#include "backoffice/settings/settings_window.h"

#include <algorithm>

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVBoxLayout>

#include "backoffice/settings/settings_general_page.h"
#include "backoffice/settings/settings_lookup_pages.h"
#include "backoffice/settings/settings_lottery_page.h"
#include "backoffice/settings/settings_mail_page.h"
#include "backoffice/settings/settings_maintenance_page.h"
#include "backoffice/settings/settings_print_page.h"
#include "backoffice/settings/settings_templates_page.h"
#include "backoffice/settings/settings_users_page.h"
#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/settings_save.h"
#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/failure_text.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "ui_SettingsWindow.h"

namespace {

constexpr int kWindowHeight = 450;
// The highest a window may be on a 1024×768 screen, with its title bar and the desktop's panel.
constexpr int kTallestWindow = 680;
// What the window holds around a page: its frame's and base panel's margins.
constexpr int kPageFrame = 40;

// The navigation's captions, page 1 to 9.
const char* const kPageTitles[SettingsWindow::kPageCount] = {"基本设置", "发送信息", "打印设置", "打印模板", "分类管理",
                                                             "锅底管理", "用户权限", "数据维护", "抽奖设置"};

}  // namespace

SettingsWindow::SettingsWindow(const QString& tag, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::SettingsWindow>()), tag_(tag) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  apply_chosen_skin(ui->窗口EX1);
  // The pages scroll within a window of a fixed height, as the navigation suggests.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  resize(width(), kWindowHeight);
  // The pages lie on top of each other in the base panel. A page taller than the window scrolls
  // instead of squeezing its boxes below a line's height.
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
  make_pages(holder);
  for (QLineEdit* box : findChildren<QLineEdit*>()) box->setMinimumHeight(22);
  keep_enter_off_buttons(this);
  show_settings_values();
  for (int i = 1; i <= kPageCount; ++i)
    toolbar_add_button(ui->导航_工具条, kPageTitles[i - 1], run_file("skin/anniu_skin/shezhi.png"), true)->setData(i);
  fit_height();
  connect(ui->导航_工具条, &QToolBar::actionTriggered, this, [this](QAction* a) { show_settings_page(a->data().toInt()); });
  connect(ui->滚动条EX1, &QScrollBar::valueChanged, this, &SettingsWindow::on_settings_scrolled);
  const std::pair<const char*, int> tags[] = {{"fl", 5}, {"gd", 6}, {"jfdh", 7}, {"xtsz", 1}};
  int first = 1;
  for (const auto& [name, page] : tags)
    if (tag_ == name) first = page;
  show_settings_page(first);
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::make_pages(QWidget* holder) {
  general_ = new SettingsGeneralPage(holder);
  mail_ = new SettingsMailPage(holder);
  print_ = new SettingsPrintPage(holder);
  templates_ = new SettingsTemplatesPage(holder);
  categories_ = new SettingsCategoriesPage(holder);
  hotpot_ = new SettingsHotpotPage(holder);
  accounts_ = new SettingsAccountsPage(holder);
  // The window shows the restored row, so closing it does not write the old one back.
  maintenance_ = new SettingsMaintenancePage([this] { show_settings_values(); }, holder);
  lottery_ = new SettingsLotteryPage(holder);
  pages_ = {general_, mail_, print_, templates_, categories_, hotpot_, accounts_, maintenance_, lottery_};
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(4, 4, 4, 4);
  for (SettingsPage* p : pages_) {
    if (p != general_) p->hide();
    grid->addWidget(p, 0, 0);
  }
}

// The window was 450 high for a smaller font: here it takes the height of its tallest page, as
// far as the screen allows, so that the page scroll bar and the window's own do not both show.
void SettingsWindow::fit_height() {
  int tallest = 0;
  for (SettingsPage* p : pages_) {
    // Laid out now, rows of nested layouts included, as it will be once shown.
    for (QLayout* l : p->findChildren<QLayout*>()) l->activate();
    tallest = std::max(tallest, p->sizeHint().height());
  }
  resize(width(), std::clamp(tallest + kPageFrame, kWindowHeight, kTallestWindow));
}

SettingsPage* SettingsWindow::page(int n) const {
  return n >= 1 && n <= kPageCount ? pages_[static_cast<size_t>(n - 1)] : nullptr;
}

void SettingsWindow::show_settings_page(int n) {
  SettingsPage* shown = page(n);
  if (!shown) return;
  toolbar_select(ui->导航_工具条, n);
  for (SettingsPage* p : pages_)
    if (p != shown) p->hide();
  shown->show();
  shown_page_ = n;
  {
    // Moving the bar here is not the user's scrolling.
    const QSignalBlocker quiet(ui->滚动条EX1);
    ui->滚动条EX1->setValue((n - 1) * 10);
  }
  shown->load();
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
void SettingsWindow::on_settings_closing() { save_settings(); }

SettingsValues SettingsWindow::values() const {
  return {general_->values(), mail_->values(), print_->values(), templates_->values(), lottery_->values()};
}

void SettingsWindow::show_settings_values() {
  const SettingsValues shown = settings_values_of(state().settings_row);
  general_->show_values(shown.general);
  mail_->show_values(shown.mail);
  print_->show_values(shown.print);
  templates_->show_values(shown.templates);
  lottery_->show_values(shown.lottery);
  // As the boxes hold them: a template reads back with CR LF line ends.
  opened_ = values();
}

void SettingsWindow::save_settings() {
  ProgramState& s = state();
  db::Connection* c = s.db_connection.get();
  const ColumnLimits limits = c ? read_settings_column_limits(*c) : ColumnLimits();
  const SettingsToSave to_save = settings_to_save(values(), opened_, limits);
  const SettingsSaveResult result = c ? save_settings_row(*c, compose_settings_values(to_save.values)) : SettingsSaveResult();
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
