/*
 * Runs the main window after login. Construction registers it as the current window, stacks the
 * page groups in 底框, wires the toolbars and buttons, runs on_main_created and only then starts a
 * one-second clock. Each tick updates the clock label, recomputes period prices once a minute,
 * trims the working set every sixty of those minutes and requests a refresh poll. The poll's
 * report can bring a new connection, clear a stall, replace the settings row and refill the floor.
 * The connection's callbacks drive a wait cursor and the server notice, and on_main_closing tears
 * all of this down once.
 */
#include "core/shell/main_window.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QLabel>

#include "core/database/connect_params.h"
#include "core/kit/balloon_tip.h"
#include "core/kit/skin.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_lists.h"
#include "core/shell/main_pages.h"
#include "core/shell/shell_state.h"
#include "core/state/card_reader_calls.h"
#include "core/state/database_worker.h"
#include "core/state/owned_worker.h"
#include "core/state/thread_start.h"
#include "core/state/period_prices.h"
#include "core/state/permissions.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "core/state/refresh_counter.h"
#include "core/state/refresh_poller.h"
#include "core/state/settings_store.h"
#include "core/state/working_set_trim.h"
#include "helpers.h"
#include "ini_file.h"
#include "ui_MainWindow.h"

namespace {

QPointer<MainWindow>& registered_main_window() {
  // A QPointer, so main_window() yields null once the registered window is destroyed.
  static QPointer<MainWindow> window;
  return window;
}

constexpr int kSkinCount = 9;
constexpr int kBalloonMilliseconds = 8000;  // how long the opening hint stays
const char* const kServerAwayText = "数据库服务器没有回应，正在重新连接……";
const char* const kStatementWaitingText = "正在等待数据库服务器回应……";

// Listed in MainPage order; on_main_toolbar_clicked matches a button's data value against the page
// values.
const ToolbarButton kMainButtons[] = {
    {"前    台", 80, "skin/gonghutiao_skin/qiantai.png"},    {"会员管理", 80, "skin/gonghutiao_skin/huiyuan.png"},
    {"商品管理", 80, "skin/gonghutiao_skin/shangpin.png"},   {"桌号管理", 80, "skin/gonghutiao_skin/zhuohao.png"},
    {"交    班", 80, "skin/gonghutiao_skin/jiaoban.png"},    {"流水账单", 80, "skin/gonghutiao_skin/zhangdan.png"},
    {"日记账", 80, "skin/gonghutiao_skin/xianjinzhang.png"}, {"现场抽奖", 80, "skin/gonghutiao_skin/shangpin.png"},
};

void show_notice(QLabel* notice, const QString& text) {
  notice->setText(text);
  // Sized to the new text and raised so it shows above the page groups.
  notice->adjustSize();
  notice->raise();
  notice->show();
}

}  // namespace

MainWindow* main_window() { return registered_main_window().data(); }

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::MainWindow>()) {
  // Set first, so the window made last is the one main_window() returns.
  registered_main_window() = this;
  ui->setupUi(this);
  // Indexed by page value minus 1, so this order must follow MainPage: 分组1 is Floor, 分组8 is
  // Lottery.
  page_groups_ = {ui->分组1, ui->分组2, ui->分组3, ui->分组4, ui->分组5, ui->分组6, ui->分组7, ui->分组8};
  // Closing deletes the window, and the destructor then drops its registration.
  setAttribute(Qt::WA_DeleteOnClose);
  clock_ = new QTimer(this);
  clock_->setObjectName("时钟1");
  clock_->setInterval(1000);
  clock_->setTimerType(Qt::PreciseTimer);
  seat_balloon_tip(this);
  server_notice_ = new QLabel(this);
  server_notice_->setObjectName("数据库状态标签");
  server_notice_->setStyleSheet("background:#fff0f0; color:#c00000; border:1px solid #c00000; padding:4px;");
  server_notice_->move(300, 8);
  server_notice_->hide();
  poller_ = new RefreshPoller(program_connect_params, [this](PollReport& r) { on_refresh_marker_polled(r); }, this);
  // With no connection yet, watching starts when a poll report brings one.
  if (state().db_connection) watch_program_connection(*state().db_connection);
  connect(clock_, &QTimer::timeout, this, &MainWindow::on_main_clock_tick);
  connect(ui->工具条EX1, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_main_toolbar_clicked(toolbar_position(ui->工具条EX1, a)); });
  connect(ui->官网按钮, &QToolButton::clicked, this, [this] { on_main_frame_button_clicked(1); });
  connect(ui->设置按钮, &QToolButton::clicked, this, [this] { on_main_frame_button_clicked(2); });
  connect(ui->皮肤按钮, &QToolButton::clicked, this, [this] { on_main_frame_button_clicked(3); });
  connect(ui->超级按钮EX3, &QToolButton::clicked, this, &MainWindow::on_main_support_link_clicked);
  connect(ui->消费模式工具条_分类, &QToolBar::actionTriggered, this, [this](QAction* a) {
    on_floor_mode_toolbar_clicked(toolbar_position(ui->消费模式工具条_分类, a));
  });
  connect(ui->呼叫保洁, &QPushButton::clicked, this, &MainWindow::on_floor_call_cleaner_clicked);
  connect(ui->呼服务员, &QPushButton::clicked, this, &MainWindow::on_floor_call_waiter_clicked);
  connect(ui->呼叫主管, &QPushButton::clicked, this, &MainWindow::on_floor_call_supervisor_clicked);
  connect(ui->本次更新, &QPushButton::clicked, this, &MainWindow::on_floor_release_notes_clicked);
  connect(ui->皮肤关闭按钮, &QPushButton::clicked, this, &MainWindow::on_skin_close_clicked);
  connect(ui->皮肤列表框, &QListWidget::itemEntered, this,
          [this](QListWidgetItem* item) { on_skin_list_preview(ui->皮肤列表框->row(item) + 1); });
  connect(ui->皮肤列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_skin_list_item_clicked(ui->皮肤列表框->row(item) + 1); });
  // Everything on_main_created loads is in place before the first tick.
  on_main_created();
  clock_->start();
}

MainWindow::~MainWindow() {
  if (registered_main_window() == this) registered_main_window() = nullptr;
  if (state_exists() && state().db_connection) {
    // The hooks capture this window, so they are emptied before it goes; on_main_closing may
    // already have dropped the connection, leaving nothing to clear.
    state().db_connection->set_wait_notice({});
    state().db_connection->set_server_watch({}, {});
  }
}

void MainWindow::watch_program_connection(db::Connection& conn) {
  conn.set_wait_notice([this](bool waiting) { on_program_statement(waiting); });
  conn.set_server_watch(
      [this] {
        // Returning false refuses the statement at once instead of letting it wait on a server
        // already known not to answer.
        if (!server_unwell()) return true;
        // Refused at once, with the reason in sight.
        show_server_notice();
        return false;
      },
      [this] { on_program_statement_lost(); });
}

void MainWindow::ensure_page(MainPage page) {
  // Slot 0 is unused since page values start at 1. Marked built before create runs, so a create
  // that reaches ensure_page again does not build twice.
  bool& built = pages_built_[static_cast<std::size_t>(page_value(page))];
  if (built) return;
  built = true;
  if (const MainPageHooks& hooks = main_page_hooks(page); hooks.create) hooks.create(*this);
}

QGroupBox* MainWindow::page_group(MainPage page) const {
  // at() throws for a value outside 1 to 8 rather than reading past the array.
  return page_groups_.at(static_cast<std::size_t>(page_value(page) - 1));
}

FloorPageControls MainWindow::floor_page_controls() const { return {ui->分组1_桌台区, ui->酒水详情超级列表框}; }

CalendarControls MainWindow::calendar_controls() const {
  return {ui->日历_分组框, ui->日历_顶行, ui->标签EX27, ui->年标签, ui->月标签, ui->年加,
          ui->年减,      ui->月加,     ui->月减,     ui->日历_列表框};
}

void MainWindow::on_main_created() {
  ProgramState& s = state();
  apply_chosen_skin(ui->窗口EX1);
  shell_state().main_image_list->clear();
  // The pages start 565 high in a window 678 high and grow and shrink with the window.
  ui->底框->resize(ui->底框->width(), 565);
  resize(width(), 678);
  start_card_reader();
  // The loaders' order matters: the field names before the columns that read them, the stacked
  // layout before the floor builds into its group, and the settings before the floor refill.
  const MainWindowHooks& hooks = main_window_hooks();
  // Only the floor is on screen after a login: every other page is built when first shown.
  run_loaders({init_field_name_arrays, [this] { setup_list_columns(ui.get()); }, [this] { layout_main_pages(); },
               [this] { ensure_page(MainPage::Floor); },
               [this, &hooks] {
                 if (hooks.load_floor_areas) hooks.load_floor_areas(*this);
               },
               [this] { load_settings(); },
               // The floor shows its tables in the window's first paint, not only after the
               // clock's first poll a second later; it needs the settings' time limit.
               [this, &hooks] {
                 if (hooks.refill_floor) hooks.refill_floor(*this);
               },
               [this] { load_main_images(); }});
  // The period prices read the settings row loaded above, and the permissions act on the buttons
  // load_main_images added.
  run_loaders({[this] { compute_period_prices(); }, [this] { load_skin_list(); },
               [this] { apply_permissions_to_toolbar(); }});
  if (s.settings_row.帮助提示 == "是")
    show_balloon_tip(this, mapToGlobal(QPoint(300, 400)), "亲！双击图标可以开台", kBalloonMilliseconds);
  toolbar_select(ui->工具条EX1, page_value(MainPage::Floor));
  const QDate today = program_now().date();
  ui->年标签->setText(QString::number(today.year()));
  ui->月标签->setText(QString::number(today.month()));
}

void MainWindow::start_card_reader() {
  // The worker hands everything back to the window thread, and only while this window lives.
  CardReaderStartReport report;
  // The report can arrive after the program state is gone, hence the state_exists checks.
  report.opened = [](int handle) {
    if (state_exists()) state().card_reader_handle = handle;
  };
  report.show = [this](const QString& text) {
    ui->读卡标签->setText(text);
    // Any text other than kCardReaderFailedText counts as a ready reader.
    if (state_exists())
      state().card_reader_state = text == kCardReaderFailedText ? CardReaderState::Failed : CardReaderState::Ready;
  };
  start_card_reader_worker(this, report);
}

void MainWindow::layout_main_pages() {
  for (const MainPage page : kAllMainPages)
    if (page != MainPage::Floor) page_group(page)->hide();
  ui->皮肤外形框->hide();
  toolbar_add_button(ui->消费模式工具条_分类, "F1 先结算模式", QString(), true)->setData(1);
  toolbar_add_button(ui->消费模式工具条_分类, "F2 后结算模式", QString(), true)->setData(2);
  // The pages lie on top of each other; only the one shown takes the room.
  auto* pages = new QGridLayout(ui->底框);
  pages->setContentsMargins(4, 5, 4, 4);
  // Every group goes into cell (0, 0) of one grid, so they overlap.
  for (const MainPage page : kAllMainPages) pages->addWidget(page_group(page), 0, 0);
  // Raised after the groups so the calendar and the skin chooser pop up over whichever page is
  // shown.
  ui->日历_分组框->raise();
  ui->皮肤外形框->raise();
}

void MainWindow::load_main_images() {
  show_picture_file(ui->logo_画板, get_current_directory() + "/skin/logo_skin/logot.png");
  add_toolbar_buttons(ui->工具条EX1, kMainButtons, true);
}

void MainWindow::apply_permissions_to_toolbar() {
  // Flags 1 to 6 guard the pages from the members page to the journal, in toolbar order.
  for (int n = 1; n <= 6; ++n) {
    if (permission_granted(state().user_permissions, n)) continue;
    // Example: flag 1 maps to toolbar position 2 (Members) and flag 6 to position 7 (Journal);
    // positions 1 and 8 are not touched by this loop.
    if (QAction* button = toolbar_button(ui->工具条EX1, page_value(MainPage::Members) + n - 1)) button->setEnabled(false);
  }
}

void MainWindow::load_settings() {
  ProgramState& s = state();
  // A short outage must not empty the prices, the mode or the stock rule.
  if (s.db_connection)
    if (auto row = read_settings_row(*s.db_connection)) s.settings_row = *row;
  select_mode_button();
}

void MainWindow::select_mode_button() {
  // Any value other than 先结算 selects button 2.
  toolbar_select(ui->消费模式工具条_分类, state().settings_row.消费模式 == "先结算" ? 1 : 2);
}

void MainWindow::compute_period_prices() {
  ProgramState& s = state();
  const auto prices = choose_period_prices(s.settings_row, program_now().time().hour());
  if (!prices) return;
  s.period_prices = *prices;
  ui->循环价格标签->setText(period_price_label(*prices));
}

void MainWindow::on_main_activated() {
  if (poller_ && !server_unwell()) poller_->request_settings();
}

void MainWindow::on_main_clock_tick() {
  ProgramState& s = state();
  const MainWindowHooks& hooks = main_window_hooks();
  const QDateTime now = program_now();
  ui->时钟标签->setText(format_local_time(0, now));
  // With one tick a second this matches once a minute, so minute_counter counts minutes and
  // reaches 60 about once an hour, when the working set is trimmed and the count restarts.
  if (now.time().second() == 10) {
    compute_period_prices();
    ++s.minute_counter;
  }
  if (s.minute_counter == 60) {
    start_working_set_trim();
    s.minute_counter = 0;
  }
  // A poll is requested on every tick; the notice is then re-evaluated so it appears or clears as
  // the poller's view of the server changes.
  poll_refresh_marker();
  show_server_notice();
  if (hooks.schedule_mail_report) hooks.schedule_mail_report(now);
}

std::uint64_t MainWindow::poll_refresh_marker() { return poller_ ? poller_->request() : 0; }

std::uint64_t MainWindow::polls_answered() const { return poller_ ? poller_->answered() : 0; }

bool MainWindow::server_unwell() const { return stalled_ticket_ != 0 || (poller_ && poller_->server_unwell()); }

void MainWindow::on_refresh_marker_polled(PollReport& report) {
  if (!state_exists()) return;
  ProgramState& s = state();
  if (report.fresh) {
    if (s.db_connection) {
      // An existing connection absorbs the fresh one, so the object watch_program_connection was
      // given stays the program's connection.
      s.db_connection->take_over(*report.fresh);
    } else {
      s.db_connection = std::move(report.fresh);
      watch_program_connection(*s.db_connection);
    }
  }
  // A poll asked for after the window thread's statement got no answer has been answered.
  if (report.marker && stalled_ticket_ != 0 && report.ticket >= stalled_ticket_) stalled_ticket_ = 0;
  if (report.settings) {
    s.settings_row = *report.settings;
    select_mode_button();
  }
  show_server_notice();
  // Without an answer the floor keeps what it shows: drawing it now would wait on the server.
  if (!report.marker || *report.marker == s.refresh_marker_seen) return;
  // Remembered so the floor refills only once per change of the marker.
  s.refresh_marker_seen = *report.marker;
  if (main_window_hooks().refill_floor) main_window_hooks().refill_floor(*this);
}

void MainWindow::show_server_notice() {
  // While a statement waits, its own notice text has priority and is not replaced.
  if (statement_waiting_) return;
  if (server_unwell()) show_notice(server_notice_, kServerAwayText);
  else server_notice_->hide();
}

void MainWindow::on_program_statement(bool waiting) {
  // Told only when a wait outlasts what a healthy server takes to answer.
  if (waiting == statement_waiting_) return;
  statement_waiting_ = waiting;
  if (waiting) {
    // Repeated notices are filtered above, so the override cursor set here is matched by the
    // restore when the wait ends.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    show_notice(server_notice_, kStatementWaitingText);
    // The window thread is about to wait: paint the notice now, not after.
    server_notice_->repaint();
  } else {
    QGuiApplication::restoreOverrideCursor();
    show_server_notice();
  }
}

void MainWindow::on_program_statement_lost() {
  // A server that let a statement wait out its time is not waited for again: statements fail
  // at once until a poll asked for now has found it answering.
  stalled_ticket_ = poller_ ? poller_->request() : 0;
  show_server_notice();
}

void MainWindow::on_main_toolbar_clicked(int position) {
  toolbar_select(ui->工具条EX1, position);
  const QAction* button = toolbar_button(ui->工具条EX1, position);
  // A missing button or one without a page value gives 0, which matches no page, so the click only
  // moves the selection.
  const int value = button ? button->data().toInt() : 0;
  const auto known = std::find_if(kToolbarPages.begin(), kToolbarPages.end(),
                                  [value](MainPage page) { return page_value(page) == value; });
  if (known == kToolbarPages.end()) return;
  const MainPage page = *known;
  show_page(page);
  // load runs after show_page, so the page's form already exists and its group is visible.
  if (const MainPageHooks& hooks = main_page_hooks(page); hooks.load) hooks.load(*this);
}

void MainWindow::open_page(MainPage page) {
  // A page's button stands at the position of its value.
  on_main_toolbar_clicked(page_value(page));
}

void MainWindow::refresh_shown_page() {
  for (const MainPage page : kAllMainPages) {
    if (page_group(page)->isHidden()) continue;
    if (const MainPageHooks& hooks = main_page_hooks(page); hooks.refresh) hooks.refresh(*this);
  }
}

void MainWindow::show_page(MainPage shown) {
  for (const MainPage page : kAllMainPages) {
    QGroupBox* group = page_group(page);
    // Only pages that were visible get leave; clicking the shown page's button again hides nothing
    // and calls no leave.
    if (page == shown || group->isHidden()) continue;
    group->hide();
    if (const MainPageHooks& hooks = main_page_hooks(page); hooks.leave) hooks.leave(*this);
  }
  // Built before its group is shown, so the form is in place when it appears.
  ensure_page(shown);
  page_group(shown)->show();
}

void MainWindow::load_skin_list() {
  for (int n = 1; n <= kSkinCount; ++n) {
    const QString file = run_file("skin/change_skin/" + QString::number(n) + ".png");
    const int picture = shell_state().main_image_list->add_file(file);
    // The chooser shows 64 x 40 icons, and seldom: each skin is decoded at that size when shown.
    auto* item = new QListWidgetItem(thumbnail_icon(file), QString(), ui->皮肤列表框);
    // Stores the shared picture list's index for this skin in the item.
    item->setData(Qt::UserRole, picture);
  }
  ui->皮肤列表框->update();
}

void MainWindow::show_skin_chooser() {
  ui->皮肤外形框->setFixedHeight(177);
  ui->皮肤列表框->setFixedHeight(138);
  ui->皮肤外形框->show();
  ui->皮肤外形框->raise();
}

void MainWindow::on_skin_close_clicked() { ui->皮肤外形框->hide(); }

void MainWindow::on_skin_list_preview(int item) {
  // An item not in the list has row -1, which gives 0 here and is ignored.
  if (item <= 0) return;
  load_skin_picture(item);
  apply_skin(ui->窗口EX1, state().skin_picture);
}

void MainWindow::on_skin_list_item_clicked(int item) {
  load_skin_picture(item);
  apply_skin(ui->窗口EX1, state().skin_picture);
  // Unlike the preview, a click also writes the skin number to the skin ini file and closes the
  // chooser.
  write_ini_value("皮肤", "皮肤", QString::number(item), skin_ini_file(get_current_directory()));
  ui->皮肤外形框->hide();
}

void MainWindow::on_main_closing() {
  if (closed_) return;
  closed_ = true;
  clock_->stop();
  // The poll and the workers end (bounded) before the program's state can go.
  delete poller_;
  poller_ = nullptr;
  stalled_ticket_ = 0;
  qDeleteAll(findChildren<DatabaseWorker*>());
  qDeleteAll(findChildren<OwnedWorker*>());
  // A page's timer (the prize wheel's) must not tick into the program's state once it goes.
  for (QTimer* timer : ui->底框->findChildren<QTimer*>()) timer->stop();
  // The stops above run even when the state is already gone; what follows needs it.
  if (!state_exists()) return;
  ProgramState& s = state();
  shell_state().main_image_list->clear();
  close_card_reader(s.card_reader_handle);
  s.db_connection.reset();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  on_main_closing();
  event->accept();
}

void MainWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && state_exists()) on_main_activated();
}
