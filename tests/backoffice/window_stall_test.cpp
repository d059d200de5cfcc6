#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>

#include <chrono>
#include <functional>
#include <thread>
#include <map>
#include <string>
#include <vector>

#include "app/program_hooks.h"
#include "core/database/connect_params.h"
#include "frontdesk/floor/floor_page.h"
#include "frontdesk/floor/table_grid_model.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "server_stall_fixture.h"
#include "ui_CheckoutWindow.h"
#include "ui_FloorPage.h"

namespace {

const QString kSerial = "20261212183005";

// What the cashier does while the server stalls, each sent through the event loop as a click is.
enum class Action { Activation, TableClick, OrderWindow, Checkout, PageSwitch };

const char* action_name(Action a) {
  switch (a) {
    case Action::Activation: return "activation";
    case Action::TableClick: return "table click";
    case Action::OrderWindow: return "order window";
    case Action::Checkout: return "checkout attempt";
    case Action::PageSwitch: return "page switches";
  }
  return "";
}

const std::vector<Action> kAllActions = {Action::Activation, Action::TableClick, Action::OrderWindow,
                                         Action::Checkout, Action::PageSwitch};

// How the server stops: stopped (SIGSTOP) for a while, or killed and started again.
struct StallCase {
  const char* name;
  int stopped_seconds;  // 0: killed and started again
  Action first;         // the action that meets the stall before anything has noticed it
  bool then_all;        // every action again once the stall is known
};

// Whether the notice was painted, with the wait cursor up, while a statement waited.
class WaitShown : public QObject {
 public:
  explicit WaitShown(QLabel* notice) : notice_(notice) { notice->installEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (event->type() == QEvent::Paint && cursor && cursor->shape() == Qt::WaitCursor &&
        notice_->text() == "正在等待数据库服务器回应……")
      seen = true;
    return false;
  }

 private:
  QLabel* notice_;
};

// The whole program (every page) on a server of its own, with an open table whose bill a
// checkout window shows, the table clicked before the stall.
class WindowStall : public ServerStall, public ::testing::WithParamInterface<StallCase> {
 protected:
  void register_pages() override { register_program_hooks(); }
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ServerStall::SetUp());
    ASSERT_TRUE(terminal->run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',"
                              "'2026年12月12日18时30分05秒',?)",
                              {kSerial}));
    table_id = terminal->insert_id();
    ASSERT_TRUE(terminal->run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                              "values (?,'一楼03','3','100.00','238.00','admin','0','2026-12-12','0')",
                              {kSerial}));
    state().settings_row.消费模式 = "后结算";
    state().settings_row.打印 = "否|1|否|1|否|1";
    floor().load_table_areas();
    floor().fill_table_grid();
    ASSERT_GT(position(), 0);
    floor().on_floor_table_clicked(position());
    ASSERT_EQ(floor().form()->主窗口_流水标签->text(), kSerial);
    CheckoutBill bill;
    bill.labels.table_name = "一楼03";
    bill.labels.serial = kSerial;
    bill.labels.total = "238.00";
    bill.labels.deposit = "100.00";
    bill.table_id = QString::number(table_id);
    bill.person_count = "3";
    bill.period_prices = {"28", "38", "18"};
    checkout = std::make_unique<CheckoutWindow>(bill);
    checkout->show();
  }
  void TearDown() override {
    checkout.reset();
    ServerStall::TearDown();
  }
  FloorPage& floor() { return *FloorPage::of(*window); }
  int position() {
    for (int i = 1; i <= floor().grid()->rowCount(); ++i)
      if (floor().grid()->table_id(i) == static_cast<long long>(table_id)) return i;
    return 0;
  }

  // The messages an action shows when the server does not answer.
  void expect_failure_messages(Action a) {
    switch (a) {
      case Action::Activation: break;
      case Action::TableClick: answers->expect_message_starting("读取桌台失败\n"); break;
      case Action::OrderWindow:
        // The order window does not open; the panel it would have read again keeps its figures.
        answers->expect_message_starting("读取账单失败，请稍后再试！").expect_message_starting("读取桌台失败\n");
        break;
      case Action::Checkout: answers->expect_message_starting("结算失败"); break;
      case Action::PageSwitch: answers->expect_message_starting("查询失败！"); break;
    }
  }
  void act(Action a) {
    switch (a) {
      case Action::Activation:
        window->on_main_activated();
        break;
      case Action::TableClick:
        floor().on_floor_table_clicked(position());
        break;
      case Action::OrderWindow:
        floor().on_floor_table_double_clicked(position());
        break;
      case Action::Checkout:
        checkout->form()->结算_金额编辑框->setText("200");
        QTest::keyClick(checkout->form()->结算_金额编辑框, Qt::Key_Return);
        break;
      case Action::PageSwitch:
        for (MainPage page : {MainPage::Members, MainPage::Goods, MainPage::Bills, MainPage::Floor})
          window->open_page(page);
        break;
    }
  }
  // Runs the action from the event loop, as the cashier's click would, and measures the window
  // thread meanwhile: the longest gap in ms.
  qint64 measure(Action a) {
    GapProbe probe;
    bool done = false;
    QTimer::singleShot(0, window.get(), [&] {
      act(a);
      done = true;
    });
    EXPECT_TRUE(probe.run_until([&] { return done; }, 30000)) << action_name(a);
    probe.run_for(100);
    answers->verify();
    return probe.longest();
  }

  std::uint64_t table_id = 0;
  std::unique_ptr<CheckoutWindow> checkout;
};

TEST_P(WindowStall, NoActionWaitsForAServerKnownNotToAnswerAndTheFirstWaitsOnce) {
  const StallCase& c = GetParam();
  const auto p = database_params("127.0.0.1");
  const qint64 first_bound = 1000 * static_cast<qint64>(p.read_timeout) + 500;
  QElapsedTimer stall;
  stall.start();
  // A stopped server comes back on its own time, whatever the window thread is doing.
  std::thread resumer;
  if (c.stopped_seconds > 0) {
    server.pause();
    resumer = std::thread([this, c] {
      std::this_thread::sleep_for(std::chrono::seconds(c.stopped_seconds));
      server.resume();
    });
  } else {
    server.kill();
  }

  // Nothing knows of the stall yet: the first action waits once at most, then says so.
  // A server back before the read time-out answers the first action after all.
  const bool first_fails = c.stopped_seconds == 0 || c.stopped_seconds > static_cast<int>(p.read_timeout);
  if (first_fails) {
    // A statement the server left unanswered is told in the cashier's words, not the library's.
    if (c.stopped_seconds > 0 && c.first == Action::TableClick) answers->expect_message("读取桌台失败\n数据库服务器没有回应");
    else expect_failure_messages(c.first);
  }
  WaitShown wait_shown(notice());
  const qint64 first = measure(c.first);
  std::cout << c.name << ": " << action_name(c.first) << " first in the stall: longest gap " << first << " ms\n";
  EXPECT_LE(first, first_bound) << action_name(c.first);
  // A wait the cashier could notice was shown while it lasted, and is over.
  if (first > 1000) EXPECT_TRUE(wait_shown.seen) << "the wait cursor and the notice during the wait";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  if (first_fails && c.stopped_seconds > 0 && c.first != Action::Activation)
    EXPECT_EQ(notice()->text(), "数据库服务器没有回应，正在重新连接……");

  // Known now (the poll waits or failed, or the first statement ran out of time): no action waits.
  if (c.then_all) {
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->server_unwell() && !notice()->isHidden(); }, 10000));
    for (Action a : kAllActions) {
      expect_failure_messages(a);
      const qint64 gap = measure(a);
      std::cout << c.name << ": " << action_name(a) << " while known: longest gap " << gap << " ms\n";
      EXPECT_LE(gap, 500) << action_name(a);
      EXPECT_FALSE(notice()->isHidden()) << "the window says the server does not answer";
    }
  }

  // The rest of the stall, idle.
  GapProbe idle;
  const qint64 left = c.stopped_seconds * 1000 - stall.elapsed();
  if (left > 0) idle.run_for(static_cast<int>(left));
  if (resumer.joinable()) resumer.join();
  if (c.stopped_seconds == 0) server.start();  // blocks the test, not the program: left out of the measure
  ASSERT_TRUE(recovered(idle));
  std::cout << c.name << ": idle and recovery: longest gap " << idle.longest() << " ms\n";
  EXPECT_LE(idle.longest(), 500);

  // Back: the table reads again, and the activation brings in a row changed meanwhile.
  ASSERT_TRUE(terminal->run("update 设置 set 店名='回来了' where id=1"));
  window->on_main_activated();
  EXPECT_TRUE(QTest::qWaitFor([] { return state().settings_row.店名 == "回来了"; }, 10000));
  floor().on_floor_table_clicked(position());
  EXPECT_EQ(floor().form()->主窗口_流水标签->text(), kSerial);
  answers->verify();
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, WindowStall,
    ::testing::Values(StallCase{"stopped_3s_click", 3, Action::TableClick, false},
                      StallCase{"stopped_8s_click", 8, Action::TableClick, true},
                      StallCase{"stopped_8s_checkout", 8, Action::Checkout, true},
                      StallCase{"stopped_8s_activation", 8, Action::Activation, true},
                      StallCase{"stopped_20s_order_window", 20, Action::OrderWindow, true},
                      StallCase{"killed_page_switch", 0, Action::PageSwitch, true}),
    [](const ::testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

}  // namespace
