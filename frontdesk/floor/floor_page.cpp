#include "frontdesk/floor/floor_page.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QTableView>
#include <QToolBar>

#include "core/database/connect_params.h"
#include "core/kit/list_view.h"
#include "core/kit/place_widget.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/shell_state.h"
#include "core/state/database_worker.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "frontdesk/floor/table_grid_model.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_reads.h"
#include "frontdesk/stores/state_panel.h"
#include "frontdesk/stores/table_states.h"
#include "frontdesk/stores/table_store.h"
#include "helpers.h"
#include "ui_FloorPage.h"
#include "core/state/failure_text.h"

namespace {

db::Connection* connection() { return state().db_connection.get(); }

// Empties a toolbar of the program's buttons (the selection group goes with them).
void clear_toolbar(QToolBar* bar) {
  for (QAction* a : bar->actions()) {
    bar->removeAction(a);
    delete a;
  }
}

}  // namespace

FloorPage* FloorPage::create_in(MainWindow& window) {
  auto* page = new FloorPage(window.page_group(MainPage::Floor));
  const FloorPageControls main_controls = window.floor_page_controls();
  place_widget(page, main_controls.place);
  place_widget(main_controls.drink_details, page->ui->开台_酒水详情位置);
  page->drinks_ = main_controls.drink_details;
  return page;
}

FloorPage* FloorPage::of(MainWindow& window) { return window.findChild<FloorPage*>(); }

FloorPage::FloorPage(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::FloorPage>()), grid_(new TableGridModel(this)) {
  ui->setupUi(this);
  ui->图标列表框EX1->setModel(grid_);
  load_state_pictures();
  fit_panel_to_open_time();
  connect(ui->区工具条_分类, &QToolBar::actionTriggered, this,
          [this](QAction* a) { on_floor_area_clicked(toolbar_position(ui->区工具条_分类, a)); });
  connect(ui->图标列表框EX1, &QListView::clicked, this,
          [this](const QModelIndex& i) { on_floor_table_clicked(i.row() + 1); });
  connect(ui->图标列表框EX1, &QListView::doubleClicked, this,
          [this](const QModelIndex& i) { on_floor_table_double_clicked(i.row() + 1); });
}

FloorPage::~FloorPage() = default;

// The open time is the panel's longest value ("2014年05月24日10时24分40秒"): the panel is as wide as
// the form has it, or as the time needs in the font in use, whichever is wider.
void FloorPage::fit_panel_to_open_time() {
  QLabel* time = ui->主窗口_时间标签;
  time->setMinimumWidth(time->fontMetrics().horizontalAdvance(QStringLiteral("8888年88月88日88时88分88秒")));
  QFrame* panel = ui->外形框EX1;
  panel->setFixedWidth(qMax(panel->minimumWidth(), panel->layout()->minimumSize().width()));
}

void FloorPage::load_state_pictures() {
  // Loaded once for the page's life: every icon of every redraw shares them.
  PictureGroup& group = *shell_state().main_image_list;
  std::array<QIcon, 5> pictures;
  for (int n = 1; n <= 5; ++n) {
    const int entry = group.add_file(get_current_directory() + "/skin/zhuohao_skin/" + QString::number(n) + ".png");
    pictures[static_cast<size_t>(n - 1)] = QIcon(group.at(entry));
  }
  grid_->set_pictures(pictures);
}

void FloorPage::load_table_areas() {
  FrontDeskState& fd = front_desk_state();
  const ProgramState& s = state();
  QStringList areas;
  if (db::Connection* conn = connection())
    if (auto read = read_table_areas(*conn)) areas = *read;
  clear_toolbar(ui->区工具条_分类);
  for (int i = 1; i <= areas.size(); ++i)
    toolbar_add_button(ui->区工具条_分类, areas[i - 1], QString(), true)->setData(i);
  if (!areas.isEmpty()) {
    fd.floor_area = areas.front();
    fd.admin_area = areas.front();
  }
  for (int position : limited_area_buttons(s.current_user_role, s.current_user_area))
    if (QAction* button = toolbar_button(ui->区工具条_分类, position)) button->setEnabled(false);
}

void FloorPage::on_floor_area_clicked(int position) {
  QAction* button = toolbar_button(ui->区工具条_分类, position);
  if (!button) return;
  toolbar_select(ui->区工具条_分类, position);
  front_desk_state().floor_area = button->text();
  fill_table_grid();
}

void FloorPage::fill_table_grid() {
  const ProgramState& s = state();
  db::Connection* conn = connection();
  if (!conn) return;
  const QString area = floor_area_in_force(s.current_user_role, front_desk_state().floor_area, s.current_user_area);
  const auto tables = read_area_tables(*conn, area);
  if (!tables) return;
  grid_->set_tables(*tables);
  // What this changes shows at the next redraw, which the raised counter brings to every terminal.
  mark_overtime(*conn, *tables, s.settings_row.设置限时, program_now());
}

void FloorPage::on_floor_table_clicked(int position) {
  const long long id = grid_->table_id(position);
  if (id == 0) return;
  FrontDeskState& fd = front_desk_state();
  const QString previous = fd.selected_table_id;
  fd.selected_table_id = QString::number(id);
  // The panel and the selected table always belong together.
  if (!show_table_state()) fd.selected_table_id = previous;
}

bool FloorPage::show_table_state() {
  bool is_key = false;
  const long long id = front_desk_state().selected_table_id.toLongLong(&is_key);
  QString error = kNoConnectionReason;
  std::optional<PanelData> data;
  if (db::Connection* conn = connection(); conn && is_key) data = read_panel_data(*conn, id, &error);
  if (!data) {
    show_message(with_reason("读取桌台失败", error), MessageError, state().skin_picture);
    return false;
  }
  const PanelTexts t = panel_texts(*data, program_now());
  ui->主窗口_流水标签->setText(t.serial);
  ui->主窗口_桌号标签->setText(t.name);
  ui->主窗口_状态标签->setText(t.state);
  ui->主窗口_时间标签->setText(t.open_time);
  ui->主窗口_已经用时标签->setText(t.minutes);
  if (!t.open_time.isEmpty()) ui->主窗口_已经用时标签->setStyleSheet("color: #ff0000;");
  ui->主窗口_酒水标签->setText(t.drinks);
  ui->主窗口_押金标签->setText(t.deposit);
  ui->主窗口_餐具标签->setText(t.tableware);
  ui->主窗口_成老童标签->setText(t.persons_amount);
  ui->主窗口_锅底标签->setText(t.hotpot);
  ui->主窗口_老人标签->setText(t.elder);
  ui->主窗口_成人标签->setText(t.adult);
  ui->主窗口_儿童标签->setText(t.child);
  ui->主窗口_合计标签->setText(t.total);
  front_desk_state().floor_panel = TablePanel{data->id, t.name, t.serial, data->open_time, t.state, t.total};
  keep_floor_bill(data->bill);
  panel_ready_ = true;
  show_table_drinks(t.serial);
  return true;
}

void FloorPage::show_table_drinks(const QString& serial) {
  if (!drinks_) return;
  // A free table has no serial, and no item may be shown for it.
  if (serial.isEmpty()) {
    list_clear(drinks_);
    return;
  }
  db::Connection* conn = connection();
  fill_list(drinks_, conn ? read_drink_lines(*conn, serial) : std::nullopt);
}

void FloorPage::on_floor_table_double_clicked(int position) {
  const long long id = grid_->table_id(position);
  if (id == 0) return;
  // The click before a double-click selected the table; a redraw in between may have moved it.
  if (!panel_ready_ || front_desk_state().selected_table_id != QString::number(id)) {
    panel_ready_ = false;
    on_floor_table_clicked(position);
    if (!panel_ready_) return;
  }
  FrontDeskState& fd = front_desk_state();
  open_table_order_window(window());
  // The order window may have opened, changed, settled or moved the party: the whole panel is
  // read again, so no label keeps a figure of before (the party counts, the deposit, the items).
  if (fd.floor_panel.id != fd.selected_table_id) return;
  if (!show_table_state()) {
    ui->主窗口_合计标签->setText(fd.floor_panel.total);
    ui->主窗口_流水标签->setText(fd.floor_panel.serial);
    ui->主窗口_状态标签->setText(fd.floor_panel.state);
  }
}

void start_order_recovery(MainWindow& window) {
  const QDateTime now = program_now();
  new DatabaseWorker(
      program_connect_params(),
      [now](db::Connection& conn) -> std::function<void()> {
        // Nothing to show: the goods go back to stock, and no table held these orders. A row
        // another terminal holds refuses it after the lock wait: it tries again for a while (a
        // terminal gone silent holds its rows until the server ends its transaction).
        constexpr int kTries = 10;
        for (int tries = 1; !recover_abandoned_orders(conn, now) && db::is_row_held(conn.last_errno()) && tries < kTries;
             ++tries) {
        }
        return {};
      },
      &window);
}

void register_floor_page() {
  register_main_page(MainPage::Floor, {[](MainWindow& w) { FloorPage::create_in(w); }, {}});
  MainWindowHooks& hooks = main_window_hooks();
  hooks.load_floor_areas = [](MainWindow& w) {
    // The main window opens once per start: a safe moment to give back the goods of orders that
    // no terminal can finish any more (a terminal killed, an order window whose cancel failed).
    // Off the window thread: its locking reads may wait for another terminal's transaction.
    if (state().db_connection) start_order_recovery(w);
    // The administration page reads every area itself when it is first shown.
    if (FloorPage* page = FloorPage::of(w)) page->load_table_areas();
  };
  hooks.refill_floor = [](MainWindow& w) {
    if (FloorPage* page = FloorPage::of(w)) page->fill_table_grid();
  };
}
