/*
 * Integration tests for the front-desk floor page, run against a live database through a second
 * connection that plays another terminal. Each test seeds tables, bills and goods through that
 * connection. It then opens a main window whose clock is stopped, so redraws come only from the
 * window's opening, from poll_and_wait, or from direct calls such as fill_table_grid and the click
 * handlers. The tests check what the grid, the panel labels and the database show afterwards: area
 * buttons, state pictures, overtime marking and the shared refresh counter, row locks held by
 * another till, and the stock recovery run at the window's opening.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QListView>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <functional>

#include "core/database/connect_params.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/shell_state.h"
#include "core/state/database_worker.h"
#include "core/state/program_clock.h"
#include "core/state/refresh_counter.h"
#include "frontdesk/floor/floor_page.h"
#include "frontdesk/floor/table_admin_page.h"
#include "frontdesk/floor/table_grid_model.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/front_desk_state.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/table_store.h"
#include "helpers.h"
#include "program_fixture.h"
#include "ui_FloorPage.h"
#include "ui_TableOrderWindow.h"

namespace {

// Fixed instant that SetUp hands to set_program_clock, so opened_ago times, the elapsed-time label
// and the overtime comparisons give the same result on every run.
const QDateTime kNow = QDateTime(QDate(2014, 5, 24), QTime(12, 0, 0));

// Each test gets a database logged in as admin, a registry holding only the floor page, a frozen
// clock, and a separate connection for writing rows as another terminal would.
class FloorTest : public ProgramTest {
 protected:
  // The order matters: clearing the registrations before registering the floor page keeps any
  // other page out of the main window. Setting 设置限时 to 30 gives every overtime test a 30-minute
  // limit unless the test changes it.
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    login_as("admin");
    clear_main_window_registrations();
    register_floor_page();
    set_program_clock([] { return kNow; });
    terminal = database->connect();
    ASSERT_TRUE(terminal->run("update 设置 set 设置限时='30', 帮助提示='否' where id=1"));
  }
  // The window is destroyed before the clock and registrations are reset. Posted and
  // deferred-delete events are flushed so that objects queued by the window are gone before the
  // terminal connection and the base fixture are torn down.
  void TearDown() override {
    window.reset();
    set_program_clock({});
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    terminal.reset();
    ProgramTest::TearDown();
  }

  // A table as another terminal writes it; its 编号.
  long long add_table(const QString& name, const QString& area, const QString& state = "虚席以待",
                      const QString& time = "100年1月1日", const QString& serial = "") {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(terminal->run("insert into 桌台 (桌号,区位,状态,时间,流水) values (?,?,?,?,?)",
                              {name, area, state, time, serial}));
    return static_cast<long long>(terminal->insert_id());
  }
  // Opening time written the way the program writes it, the given number of seconds before kNow.
  static QString opened_ago(int seconds) { return format_local_time(1, kNow.addSecs(-seconds)); }

  // The main window as after login, its clock stopped so that only the test polls.
  MainWindow& open_main_window() {
    window = std::make_unique<MainWindow>();
    // Stopping the timer means no poll runs unless the test asks for one.
    window->clock()->stop();
    window->show();
    return *window;
  }
  FloorPage& page() { return *FloorPage::of(*window); }
  // Grid positions run from 1 to rowCount, so each helper reads positions in that 1-based order.
  QStringList captions() {
    QStringList c;
    for (int i = 1; i <= page().grid()->rowCount(); ++i) c << page().grid()->caption(i);
    return c;
  }
  std::vector<int> pictures() {
    std::vector<int> p;
    for (int i = 1; i <= page().grid()->rowCount(); ++i) p.push_back(page().grid()->picture(i));
    return p;
  }
  int position_of(const QString& name) {
    for (int i = 1; i <= page().grid()->rowCount(); ++i)
      if (page().grid()->caption(i) == name) return i;
    // Zero means no caption matched.
    return 0;
  }
  // Reads through the terminal connection, so it sees what the database holds, not what the grid
  // drew.
  QString table_state(long long id) { return first_value(*terminal, "select 状态 from 桌台 where 编号=?", {id}); }
  QString counter() { return first_value(*terminal, "select 刷新 from 刷新 where id=1"); }

  std::unique_ptr<db::Connection> terminal;
  std::unique_ptr<MainWindow> window;
};

}  // namespace

// The bill items list lives inside the floor page with the given headers, and no widget named
// 分组1_桌台区 exists in the window.
TEST_F(FloorTest, PageSitsInTheFloorGroupWithTheBillItemsBesideThePanel) {
  MainWindow& w = open_main_window();
  ASSERT_NE(FloorPage::of(w), nullptr);
  EXPECT_TRUE(w.page_group(MainPage::Floor)->isAncestorOf(&page()));
  EXPECT_EQ(w.findChild<QWidget*>("分组1_桌台区"), nullptr);
  auto* drinks = w.findChild<QTableView*>("酒水详情超级列表框");
  ASSERT_NE(drinks, nullptr);
  EXPECT_TRUE(page().isAncestorOf(drinks));
  EXPECT_EQ(list_model(drinks)->headers(), QStringList({"id", "商品名称", "价格", "数量"}));
  EXPECT_EQ(page().form()->标签EX13->text(), "合计：");
  EXPECT_EQ(page().form()->标签EX14->text(), "老人成人儿童合计：");
  EXPECT_EQ(page().form()->图标列表框EX1->viewMode(), QListView::IconMode);
}

// The buttons come from the area categories rather than from the tables, which is why 三区 gets a
// button with no tables in it. A2 is inserted before A1 yet is drawn after it.
TEST_F(FloorTest, AreasMakeButtonsAndTheFirstIsShown) {
  add_table("B1", "二区");
  add_table("A2", "一区");
  add_table("A1", "一区");
  MainWindow& w = open_main_window();
  QToolBar* bar = page().form()->区工具条_分类;
  ASSERT_EQ(toolbar_button_count(bar), 3);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(toolbar_button(bar, i)->text(), QStringList({"一区", "二区", "三区"})[i - 1]);
    EXPECT_TRUE(toolbar_button(bar, i)->isEnabled());
    EXPECT_FALSE(toolbar_button(bar, i)->isChecked());
  }
  // The opening selects the first area for the floor and for the administration page, but leaves
  // every button unchecked.
  EXPECT_EQ(front_desk_state().floor_area, "一区");
  EXPECT_EQ(front_desk_state().admin_area, "一区");
  poll_and_wait(w);  // the first poll always redraws
  EXPECT_EQ(captions(), QStringList({"A1", "A2"}));
  // Triggering an area button redraws at once, without waiting for a poll.
  toolbar_button(bar, 2)->trigger();
  EXPECT_TRUE(toolbar_button(bar, 2)->isChecked());
  EXPECT_EQ(front_desk_state().floor_area, "二区");
  EXPECT_EQ(captions(), QStringList({"B1"}));
}

// An operator whose 座限 is 二区 gets only the second button enabled. Any area click, even a direct
// call with position 1 or 3, still shows only B1.
TEST_F(FloorTest, AnOperatorSeesOnlyHisAreaWhicheverButtonHeClicks) {
  ASSERT_TRUE(terminal->run(
      "insert into 登录 (姓名,密码,权限,类型,座限) values ('小王','1','1|1|1|1|1|1|1|1|1|','操作员','二区')"));
  login_as("小王");
  add_table("A1", "一区");
  add_table("B1", "二区");
  add_table("C1", "三区");
  open_main_window();
  QToolBar* bar = page().form()->区工具条_分类;
  EXPECT_FALSE(toolbar_button(bar, 1)->isEnabled());
  EXPECT_TRUE(toolbar_button(bar, 2)->isEnabled());
  EXPECT_FALSE(toolbar_button(bar, 3)->isEnabled());
  for (int position : {1, 2, 3}) {
    page().on_floor_area_clicked(position);
    EXPECT_EQ(captions(), QStringList({"B1"})) << position;
  }
}

// Deleting two categories leaves one button, and the operator limited to 一区 sees its table.
TEST_F(FloorTest, FewerThanThreeAreasAndNoneAtAll) {
  ASSERT_TRUE(terminal->run(
      "insert into 登录 (姓名,密码,权限,类型,座限) values ('小李','1','1|1|1|1|1|1|1|1|1|','操作员','一区')"));
  login_as("小李");
  ASSERT_TRUE(terminal->run("delete from 桌台分类 where 分类 in ('二区','三区')"));
  add_table("A1", "一区");
  {
    MainWindow& w = open_main_window();
    QToolBar* bar = page().form()->区工具条_分类;
    ASSERT_EQ(toolbar_button_count(bar), 1);
    EXPECT_TRUE(toolbar_button(bar, 1)->isEnabled());
    poll_and_wait(w);
    EXPECT_EQ(captions(), QStringList({"A1"}));
    // The window is destroyed before the login changes, so the next window is built for the new
    // user.
    window.reset();
  }
  // No areas: no buttons, and the floor shows the tables of the empty area.
  login_as("admin");
  ASSERT_TRUE(terminal->run("delete from 桌台分类"));
  // With no categories and no remembered area, the floor falls back to tables whose 区位 is empty,
  // such as X1.
  front_desk_state().floor_area.clear();
  add_table("X1", "");
  open_main_window();
  EXPECT_EQ(toolbar_button_count(page().form()->区工具条_分类), 0);
  page().fill_table_grid();
  EXPECT_EQ(captions(), QStringList({"X1"}));
}

// The window's opening draws the floor of the first area before any poll, counting overtime by
// the shop's time limit, not by a limit not read yet.
TEST_F(FloorTest, TheOpeningShowsTheFirstAreasTablesAtOnce) {
  // A2 was opened 10 minutes ago against the 30-minute limit, so it stays 使用中 and the counter is
  // not raised.
  add_table("B1", "二区");
  const long long in_use = add_table("A2", "一区", "使用中", opened_ago(10 * 60), "s2");
  add_table("A1", "一区");
  const QString before = counter();
  open_main_window();
  EXPECT_EQ(captions(), QStringList({"A1", "A2"}));
  EXPECT_EQ(pictures(), std::vector<int>({1, 2}));
  EXPECT_EQ(table_state(in_use), "使用中");
  EXPECT_EQ(counter(), before) << "nothing was overtime";
}

TEST_F(FloorTest, EachStateHasItsPictureAndOtherTextsNoIcon) {
  add_table("T1", "一区", "虚席以待");
  add_table("T2", "一区", "使用中", opened_ago(60), "s2");
  add_table("T3", "一区", "超时了", opened_ago(3600), "s3");
  add_table("T4", "一区", "预留中");
  add_table("T5", "一区", "停用中");
  add_table("T6", "一区", "打扫中");
  add_table("T7", "一区", "虚席以待");
  MainWindow& w = open_main_window();
  // Measured after the opening, so that later redraws must reuse the pictures already loaded.
  const int pictures_loaded = shell_state().main_image_list->size();
  poll_and_wait(w);
  EXPECT_EQ(captions(), QStringList({"T1", "T2", "T3", "T4", "T5", "T7"}));
  // T6, in state 打扫中, gets no position in the grid, and both 虚席以待 tables share picture 1.
  EXPECT_EQ(pictures(), std::vector<int>({1, 2, 3, 4, 5, 1}));
  TableGridModel* grid = page().grid();
  // Model rows are 0-based while grid positions are 1-based: row 0 is position 1. Its UserRole
  // carries the table's 编号.
  EXPECT_EQ(grid->data(grid->index(0), Qt::UserRole).toLongLong(), grid->table_id(1));
  EXPECT_EQ(grid->data(grid->index(0), Qt::DisplayRole).toString(), "T1");
  // Every icon of a state is one picture, drawn from the shipped file; redraws load nothing.
  const auto icon = [grid](int row) { return grid->data(grid->index(row), Qt::DecorationRole).value<QIcon>(); };
  EXPECT_FALSE(icon(0).isNull());
  // A shared cache key shows that both icons are the same loaded picture.
  EXPECT_EQ(icon(0).cacheKey(), icon(5).cacheKey());
  EXPECT_NE(icon(0).cacheKey(), icon(1).cacheKey());
  // Both images are converted to one format so the pixels are compared rather than the storage
  // formats.
  const auto premultiplied = [](const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  EXPECT_EQ(premultiplied(icon(3).pixmap(64, 64).toImage()),
            premultiplied(QImage(run_folder->file("skin/zhuohao_skin/4.png"))));
  for (int i = 0; i < 3; ++i) page().fill_table_grid();
  EXPECT_EQ(shell_state().main_image_list->size(), pictures_loaded);
}

// With the 30-minute limit, 30 minutes 59 seconds stays in use and 31 minutes is marked. A3's time
// cannot be read as a time, and its row is left untouched.
TEST_F(FloorTest, OvertimeIsMarkedAfterTheLimitAndShownAtTheNextRedraw) {
  const long long stays = add_table("A1", "一区", "使用中", opened_ago(30 * 60 + 59), "s1");
  const long long over = add_table("A2", "一区", "使用中", opened_ago(31 * 60), "s2");
  const long long unreadable = add_table("A3", "一区", "使用中", "昨天", "s3");
  const QString before = counter();
  MainWindow& w = open_main_window();  // its first redraw
  EXPECT_EQ(table_state(stays), "使用中");
  EXPECT_EQ(table_state(over), "超时了");
  EXPECT_EQ(table_state(unreadable), "使用中");
  // The opening marks A2 in the database but draws the states it read before marking. The raised
  // counter then makes the next poll redraw A2 with picture 3.
  EXPECT_EQ(pictures(), std::vector<int>({2, 2, 2}));  // drawn as read
  EXPECT_NE(counter(), before);
  poll_and_wait(w);  // the raised counter brings the redraw
  EXPECT_EQ(pictures(), std::vector<int>({2, 3, 2}));
  const QString settled = counter();
  poll_and_wait(w);
  // A poll with nothing left to mark does not raise the counter, so it cannot cause an endless
  // loop of redraws.
  EXPECT_EQ(counter(), settled);  // nothing more to mark, nothing raised

  // Raising the limit to 60 puts A2's 31 minutes back under it. The first redraw returns the row
  // to 使用中, and only the second redraw draws it that way.
  ASSERT_TRUE(terminal->run("update 设置 set 设置限时='60' where id=1"));
  w.load_settings();
  page().fill_table_grid();
  EXPECT_EQ(table_state(over), "使用中");
  page().fill_table_grid();
  EXPECT_EQ(pictures(), std::vector<int>({2, 2, 2}));
}

// Both connections mark from one shared stale read of the area. The second finds the state already
// changed, so it marks 0 tables and the counter rises by 1, not 2.
TEST_F(FloorTest, TwoTerminalsMarkingTheSameTableRaiseTheCounterOnce) {
  const long long id = add_table("A1", "一区", "使用中", opened_ago(45 * 60), "s1");
  auto other = database->connect();
  const auto tables = read_area_tables(*terminal, "一区");
  ASSERT_TRUE(tables);
  const QString before = counter();
  EXPECT_EQ(mark_overtime(*terminal, *tables, 30, kNow), 1);
  EXPECT_EQ(mark_overtime(*other, *tables, 30, kNow), 0);  // drawn from the same stale read
  EXPECT_EQ(table_state(id), "超时了");
  EXPECT_EQ(counter().toInt(), before.toInt() + 1);
  // change_table_state is refused when the row is not in the expected 'from' state, and succeeds
  // when it is.
  EXPECT_EQ(change_table_state(*other, id, TableState::InUse, TableState::Overtime), db::Outcome::Refused);
  EXPECT_EQ(change_table_state(*other, id, TableState::Overtime, TableState::InUse), db::Outcome::Done);
}

// Another till's transaction holds an overtime table and a goods row. The floor redraws and
// shows the table at once, leaving the overtime mark for a later redraw; writes on those rows
// are refused within the lock wait in words naming what is held; the server is never called
// down.
TEST_F(FloorTest, RowsAnotherTillHoldsNeitherStallTheFloorNorFlagTheServer) {
  const QString serial = "20140524111500";
  const long long id = add_table("A1", "一区", "使用中", opened_ago(45 * 60), serial);
  ASSERT_TRUE(terminal->run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                            "values (?,'A1','2','0.00','76.00','admin','0','2014-05-24','0')",
                            {serial}));
  ASSERT_TRUE(terminal->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',9,'0')"));
  MainWindow& w = open_main_window();
  QLabel* notice = w.findChild<QLabel*>("数据库状态标签");
  ASSERT_TRUE(notice);
  // The opening's own redraw has marked it: in use again, so that the redraw below has a mark to make.
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='使用中' where 编号=?", {QString::number(id)}));
  // Held for longer than the test takes: the server's idle time-out would end the transaction.
  db::ConnectParams held = database->params();
  // Zero turns off the idle time-out for this connection only, so the locks last until the
  // rollback below.
  held.idle_transaction_timeout = 0;
  auto holder = db::Connection::open(held);
  ASSERT_TRUE(holder);
  ASSERT_TRUE(holder->run("start transaction"));
  ASSERT_TRUE(holder->query("select * from 桌台 where 编号=? for update", {id}));
  ASSERT_TRUE(holder->query("select * from 商品 where id=1 for update"));

  QElapsedTimer clock;
  clock.start();
  page().fill_table_grid();
  const qint64 redraw = clock.elapsed();
  // The redraw must return within 500 ms rather than waiting on the held table row.
  EXPECT_LE(redraw, 500);
  EXPECT_EQ(captions(), QStringList({"A1"}));
  EXPECT_EQ(table_state(id), "使用中") << "left for a later redraw";
  clock.restart();
  page().on_floor_table_clicked(position_of("A1"));
  const qint64 click = clock.elapsed();
  EXPECT_LE(click, 500);
  EXPECT_EQ(page().form()->主窗口_流水标签->text(), serial);
  EXPECT_TRUE(notice->isHidden());

  db::Connection& conn = *state().db_connection;
  GoodsPick pick;
  pick.serial = serial;
  pick.goods_id = "1";
  pick.name = "啤酒";
  pick.quantity = 1;
  pick.unit_price = "4.50";
  pick.keep_stock = true;
  CheckoutBill bill;
  bill.labels.table_name = "A1";
  bill.labels.serial = serial;
  bill.table_id = QString::number(id);
  CheckoutPayment pay;
  pay.receivable = "76.00";
  pay.operator_name = "admin";
  pay.now = kNow;
  // lock_wait_timeout is in seconds, so a value of 1 gives 1000 ms.
  const qint64 lock_wait_ms = 1000 * program_connect_params().lock_wait_timeout;
  struct Write {
    const char* name;
    // Each lambda returns the refusal text, so one loop can check all three writes and time them
    // the same way.
    std::function<QString()> run;  // the refusal's words, empty when it was not refused
    const char* words;
  } writes[] = {
      {"order line (goods held)",
       [&] {
         const PickResult r = order_goods(conn, pick);
         return r.outcome == db::Outcome::Failed ? r.error : QString();
       },
       "该商品正被其他收银台使用，请稍后再试"},
      {"order line of a second consumption (table held)",
       [&] {
         GoodsPick pending = pick;
         pending.second_consumption = true;
         const PickResult r = order_goods(conn, pending);
         return r.outcome == db::Outcome::Failed ? r.error : QString();
       },
       "该桌台正被其他收银台使用，请稍后再试"},
      {"checkout (table held)",
       [&] {
         const CollectResult r = collect_checkout(conn, ConsumptionMode::PayLater, bill, pay);
         return r.outcome == db::Outcome::Failed ? r.error : QString();
       },
       "该桌台正被其他收银台使用，请稍后再试"},
  };
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    clock.restart();
    EXPECT_EQ(write.run(), write.words);
    const qint64 took = clock.elapsed();
    // A refusal must take about one lock wait: no more than 100 ms sooner, and no more than 1000
    // ms later.
    EXPECT_GE(took, lock_wait_ms - 100);
    EXPECT_LE(took, lock_wait_ms + 1000);
    std::printf("[ held ] %s: refused after %lld ms\n", write.name, static_cast<long long>(took));
  }
  // Lock time-outs do not count as a failing server, so the notice label stays hidden.
  EXPECT_FALSE(w.server_unwell());
  EXPECT_TRUE(notice->isHidden());
  std::printf("[ held ] redraw %lld ms, table click %lld ms\n", static_cast<long long>(redraw),
              static_cast<long long>(click));

  // Once the holder rolls back, the next redraw makes the deferred mark. No bill item row was left
  // behind by the refused order lines.
  ASSERT_TRUE(holder->run("rollback"));
  page().fill_table_grid();
  EXPECT_EQ(table_state(id), "超时了");
  EXPECT_EQ(first_value(*terminal, "select count(*) from 酒水账单"), "0");
}

// A change made elsewhere appears only once the refresh counter is raised. The state change alone,
// without a raise, keeps picture 4.
TEST_F(FloorTest, AChangeOnAnotherTerminalRedrawsAtTheNextPollOnlyOnce) {
  const long long id = add_table("A1", "一区");
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  EXPECT_EQ(pictures(), std::vector<int>({1}));
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='预留中' where 编号=?", {id}));
  ASSERT_TRUE(bump_refresh_counter(*terminal));
  poll_and_wait(w);
  EXPECT_EQ(pictures(), std::vector<int>({4}));
  // Without a raise there is no redraw: the floor shows what the last one read.
  ASSERT_TRUE(terminal->run("update 桌台 set 状态='停用中' where 编号=?", {id}));
  poll_and_wait(w);
  EXPECT_EQ(pictures(), std::vector<int>({4}));
}

TEST_F(FloorTest, AFailedReadKeepsTheIconsDrawnLast) {
  add_table("A1", "一区");
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  // Renaming the table makes the redraw's read fail. The grid must keep A1 rather than go empty.
  ASSERT_TRUE(terminal->run("rename table 桌台 to 桌台旧"));
  page().fill_table_grid();
  EXPECT_EQ(captions(), QStringList({"A1"}));
  // Restored so the schema is whole again for teardown.
  ASSERT_TRUE(terminal->run("rename table 桌台旧 to 桌台"));
}

TEST_F(FloorTest, PanelShowsTheClickedTableWithItsBill) {
  // Opened 95 minutes 20 seconds before kNow, with the limit raised to 120 below.
  const long long busy = add_table("A1", "一区", "使用中", opened_ago(95 * 60 + 20), "20140524102440");
  const long long free_table = add_table("A2", "一区");
  ASSERT_TRUE(terminal->run(
      "insert into 账单 (流水,桌号,老人,成人,儿童,押金,餐具,酒水,成老童,锅底) "
      "values ('20140524102440','A1','','2','1','20','6','25.5','134','30')"));
  ASSERT_TRUE(terminal->run("update 设置 set 设置限时='120' where id=1"));
  ASSERT_TRUE(terminal->run(
      "insert into 酒水账单 (名称,数量,单价,流水) values ('啤酒','2','12','20140524102440'),"
      "('可乐','1','3.5','20140524102440'),('别桌','1','9','20140524000000')"));
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  Ui::FloorPage* f = page().form();
  auto* drinks = w.findChild<QTableView*>("酒水详情超级列表框");
  page().on_floor_table_clicked(position_of("A1"));
  EXPECT_EQ(front_desk_state().selected_table_id, QString::number(busy));
  const struct {
    QLabel* label;
    const char* text;
  } shown[] = {
      {f->主窗口_流水标签, "20140524102440"}, {f->主窗口_桌号标签, "A1"},
      {f->主窗口_时间标签, "2014年05月24日10时24分40秒"}, {f->主窗口_已经用时标签, "95分"},
      {f->主窗口_状态标签, "使用中"},          {f->主窗口_酒水标签, "25.50"},
      {f->主窗口_押金标签, "20.00"},           {f->主窗口_餐具标签, "6.00"},
      {f->主窗口_锅底标签, "30.00"},           {f->主窗口_成老童标签, "134.00"},
      {f->主窗口_老人标签, "0 人"},            {f->主窗口_成人标签, "2 人"},
      {f->主窗口_儿童标签, "1 人"},            {f->主窗口_合计标签, "215.50"},
  };
  for (const auto& s : shown) EXPECT_EQ(s.label->text(), s.text) << s.label->objectName().toStdString();
  QLabel* time = f->主窗口_时间标签;
  // The label must be wide enough for the full open time, down to its seconds.
  EXPECT_GE(time->width(), time->fontMetrics().horizontalAdvance(time->text())) << "the open time shows to its 秒";
  EXPECT_EQ(f->主窗口_已经用时标签->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  ASSERT_EQ(list_row_count(drinks), 2);
  EXPECT_EQ(list_cell(drinks, 1, 2), "啤酒");
  EXPECT_EQ(list_cell(drinks, 1, 3), "12");
  EXPECT_EQ(list_cell(drinks, 2, 4), "1");

  // A free table clears the bill labels, shows a 合计 of 0.00 and empties the bill item list.
  page().on_floor_table_clicked(position_of("A2"));
  EXPECT_EQ(front_desk_state().selected_table_id, QString::number(free_table));
  EXPECT_EQ(f->主窗口_流水标签->text(), "");
  EXPECT_EQ(f->主窗口_时间标签->text(), "");
  EXPECT_EQ(f->主窗口_已经用时标签->text(), "");
  EXPECT_EQ(f->主窗口_状态标签->text(), "虚席以待");
  EXPECT_EQ(f->主窗口_合计标签->text(), "0.00");
  EXPECT_EQ(f->主窗口_成人标签->text(), "0 人");
  EXPECT_EQ(list_row_count(drinks), 0);
}

// A2 is deleted after the redraw, so clicking its position reports a missing table. The panel and
// selection stay on A1, and a double-click on A2 opens no order window.
TEST_F(FloorTest, ATableGoneSinceTheRedrawKeepsThePanelOfTheLastClick) {
  const long long kept = add_table("A1", "一区");
  const long long gone = add_table("A2", "一区");
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  page().on_floor_table_clicked(position_of("A1"));
  ASSERT_TRUE(terminal->run("delete from 桌台 where 编号=?", {gone}));
  // No order window may open: the answers fail the test on any window they do not expect.
  answers->expect_message("读取桌台失败\n该桌台已不存在");
  page().on_floor_table_clicked(position_of("A2"));
  EXPECT_EQ(front_desk_state().selected_table_id, QString::number(kept));
  EXPECT_EQ(page().form()->主窗口_桌号标签->text(), "A1");
  answers->expect_message("读取桌台失败\n该桌台已不存在");
  page().on_floor_table_double_clicked(position_of("A2"));
  answers->verify();
}

// First a real mouse double-click on A2's icon; then a double-click handled at a position other
// than the last click.
TEST_F(FloorTest, DoubleClickOpensTheOrderWindowOfTheTable) {
  add_table("A1", "一区");
  const long long second = add_table("A2", "一区", "使用中", opened_ago(60), "s2");
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  QStringList opened;
  QString state_at_open;
  const auto record_and_close = [&](QDialog& order) {
    EXPECT_EQ(order.parentWidget(), &w);
    opened << front_desk_state().selected_table_id;
    state_at_open = page().form()->主窗口_状态标签->text();
    order.reject();
    return int(QDialog::Rejected);
  };
  answers->expect_dialog("TableOrderWindow", record_and_close);
  QListView* icons = page().form()->图标列表框EX1;
  QApplication::processEvents();
  // index takes a 0-based row, hence the position minus one. processEvents lays out the view
  // first, so visualRect is valid.
  const QPoint at = icons->visualRect(page().grid()->index(position_of("A2") - 1)).center();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // A double-click as the user makes it: the first click, then the second press.
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(icons->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(opened, QStringList({QString::number(second)}));
  // The panel already showed the clicked table's state when the dialog ran, so the click was
  // handled before the window opened.
  EXPECT_EQ(state_at_open, "使用中");  // the panel was filled before the window opened
  EXPECT_EQ(front_desk_state().selected_table_id, QString::number(second));

  // A redraw between the click and the double-click may put another table under the pointer.
  page().on_floor_table_clicked(position_of("A2"));
  answers->expect_dialog("TableOrderWindow", record_and_close);
  // The order window follows the double-clicked position, A1, not the A2 chosen by the last click.
  page().on_floor_table_double_clicked(position_of("A1"));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], QString::number(page().grid()->table_id(position_of("A1"))));
  EXPECT_EQ(state_at_open, "虚席以待");
}

TEST_F(FloorTest, OpeningATableFromTheFloorShowsItOnThePanelAndAtTheNextRedraw) {
  const long long id = add_table("A1", "一区");
  MainWindow& w = open_main_window();
  poll_and_wait(w);
  page().on_floor_table_clicked(1);
  // Two clicks on the adult add button, then opening the table for later payment, must leave "2 人"
  // on the panel.
  answers->expect_dialog("TableOrderWindow", [](QDialog& d) {
    auto* order = static_cast<TableOrderWindow*>(&d);
    order->form()->成人加按钮->click();
    order->form()->成人加按钮->click();
    order->form()->后结算_开台按钮->click();
    return d.result();
  });
  answers->expect_message("操作成功");
  page().on_floor_table_double_clicked(1);
  answers->verify();
  const QString serial = first_value(*terminal, "select 流水 from 桌台 where 编号=?", {id});
  EXPECT_EQ(table_state(id), "使用中");
  EXPECT_EQ(page().form()->主窗口_状态标签->text(), "使用中");
  EXPECT_EQ(page().form()->主窗口_流水标签->text(), serial);
  // The panel's 合计 equals the bill's 现金消费 as stored, which cannot be the 0.00 of the free table.
  EXPECT_EQ(page().form()->主窗口_合计标签->text(),
            first_value(*terminal, "select 现金消费 from 账单 where 流水=?", {serial}));
  EXPECT_NE(page().form()->主窗口_合计标签->text(), "0.00");
  // Every label of the panel shows the opened party, not the empty table of before.
  EXPECT_EQ(page().form()->主窗口_成人标签->text(), "2 人");
  EXPECT_FALSE(page().form()->主窗口_时间标签->text().isEmpty());
  poll_and_wait(w);
  EXPECT_EQ(pictures(), std::vector<int>({2}));
}

// The administration page ignores the operator's 座限: all three buttons are enabled, and its first
// area is 一区.
TEST_F(FloorTest, TheAdministrationPageGetsEveryAreaWhateverTheOperator) {
  ASSERT_TRUE(terminal->run(
      "insert into 登录 (姓名,密码,权限,类型,座限) values ('小王','1','1|1|1|1|1|1|1|1|1|','操作员','二区')"));
  login_as("小王");
  register_table_admin_page();
  MainWindow& w = open_main_window();
  w.open_page(MainPage::Tables);
  auto* bar = w.findChild<QToolBar*>("桌号_分区");
  auto* box = w.findChild<QComboBox*>("桌号_区域组合框");
  ASSERT_EQ(toolbar_button_count(bar), 3);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(toolbar_button(bar, i)->isEnabled());
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(1), "二区");
  // The second combo item, 二区, carries 2 as its data.
  EXPECT_EQ(box->itemData(1).toInt(), 2);
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(front_desk_state().admin_area, "一区");
}

// Stock is not unlimited here, so the recovery changes the goods count. The 2 beers in stock plus
// the 3 ordered come back as 5. The orphan bill item row is deleted, and no 交班 row is written.
TEST_F(FloorTest, TheMainWindowsOpeningGivesBackTheGoodsOfAKilledTerminalsOrder) {
  ASSERT_TRUE(terminal->run("update 设置 set 无限库存='否' where id=1"));
  ASSERT_TRUE(terminal->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',2,'0')"));
  // A terminal ordered 3 beers for a new bill and died before opening the table or leaving.
  ASSERT_TRUE(terminal->run(
      "insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间) values ('啤酒','3','13.5','20140524115900','1','2014-05-24')"));
  open_main_window();
  // Given back by a worker of its own; the window learns of it by a poll.
  ASSERT_TRUE(QTest::qWaitFor([] { return DatabaseWorker::running() == 0; }, 10000));
  EXPECT_EQ(first_value(*terminal, "select 数量 from 商品 where id=1"), "5");
  EXPECT_EQ(first_value(*terminal, "select count(*) from 酒水账单"), "0");
  EXPECT_EQ(first_value(*terminal, "select count(*) from 交班"), "0");
}

// Another terminal's transaction holds the goods row the recovery must change: the window opens
// and answers meanwhile, and the goods come back once the row is free.
TEST_F(FloorTest, TheOpeningsRecoveryWaitsForAnotherTerminalOffTheWindowThread) {
  ASSERT_TRUE(terminal->run("update 设置 set 无限库存='否' where id=1"));
  ASSERT_TRUE(terminal->run("insert into 商品 (id,名称,价格,数量,状态) values (1,'啤酒','4.50',2,'0')"));
  ASSERT_TRUE(terminal->run(
      "insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间) values ('啤酒','3','13.5','20140524115900','1','2014-05-24')"));
  auto other = database->connect();
  // A live till: its transaction is not ended by the idle time-out however long the test takes.
  ASSERT_TRUE(other->run("set session idle_transaction_timeout=0"));
  ASSERT_TRUE(other->run("start transaction"));
  ASSERT_TRUE(other->query("select * from 商品 where id=1 for update"));
  // The recovery is waiting for the row: the server lists its transaction as waiting for a lock
  // (a list it refreshes only when nobody asked for 100 ms).
  const auto recovery_waits = [this] {
    for (int waited = 0; waited < 10000; waited += 200) {
      QTest::qWait(200);
      if (lock_waits_in_database(*terminal) == 1)
        return true;
    }
    return false;
  };
  QElapsedTimer clock;
  clock.start();
  MainWindow& w = open_main_window();
  ASSERT_TRUE(recovery_waits());
  EXPECT_EQ(first_value(*terminal, "select count(*) from 酒水账单"), "1");
  // The ticket is answered only if the window thread keeps processing events while the worker
  // waits.
  const std::uint64_t ticket = w.poll_refresh_marker();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.polls_answered() >= ticket; }, 5000)) << "the window thread answers";
  ASSERT_TRUE(other->run("rollback"));
  ASSERT_TRUE(QTest::qWaitFor([] { return DatabaseWorker::running() == 0; }, 10000));
  EXPECT_EQ(first_value(*terminal, "select 数量 from 商品 where id=1"), "5");
  EXPECT_EQ(first_value(*terminal, "select count(*) from 酒水账单"), "0");
  EXPECT_LT(clock.elapsed(), 5000) << "the window opened while the row was held";

  // Closed while a new recovery waits for the row: the worker is stopped and gone with it, and
  // what it had begun is rolled back.
  ASSERT_TRUE(terminal->run(
      "insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间) values ('啤酒','2','9','20140524115800','1','2014-05-24')"));
  ASSERT_TRUE(other->run("start transaction"));
  ASSERT_TRUE(other->query("select * from 商品 where id=1 for update"));
  window.reset();
  open_main_window();
  ASSERT_TRUE(recovery_waits());
  ASSERT_EQ(DatabaseWorker::running(), 1);
  clock.restart();
  // Closing must stop the waiting worker within 1000 ms. After the rollback the stock stays 5, and
  // the line count stays 1, because the recovery's work was rolled back.
  window->close();
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(DatabaseWorker::running(), 0);
  ASSERT_TRUE(other->run("rollback"));
  EXPECT_EQ(first_value(*terminal, "select 数量 from 商品 where id=1"), "5");
  EXPECT_EQ(first_value(*terminal, "select count(*) from 酒水账单"), "1");
}
