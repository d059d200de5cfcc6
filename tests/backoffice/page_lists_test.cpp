/*
 * Checks that every toolbar page of the main window, once opened, builds its lists and toolbars
 * under the expected object names, with the expected captions, given widths and button order.
 * Before each test the fixture connects, grants every permission, clears the main window's
 * registrations and installs the program hooks; teardown clears them again and destroys deferred
 * deletions. Each test builds a MainWindow, opens pages and looks children up by object name, so a
 * name built twice or not at all fails the count check.
 */
#include <QCoreApplication>
#include <QAction>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>

#include <vector>

#include "app/program_hooks.h"
#include "core/database/list_read.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "program_fixture.h"

namespace {

// The lists of the main window's pages, each in its page's form, found by name as the user's
// tools find them, as each page shows them once opened.
class PageListsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    // Splitting on '|' gives nine "1" entries and a trailing empty one, since the string ends with
    // the separator.
    state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
    // Clearing first means the hooks registered next are the only ones in place for this test.
    clear_main_window_registrations();
    register_program_hooks();
  }
  // Every page is built when it is first shown.
  static void show_every_page(MainWindow& w) {
    for (const MainPage page : kToolbarPages) w.open_page(page);
  }
  void TearDown() override {
    clear_main_window_registrations();
    // Processing events and then the DeferredDelete posts destroys objects scheduled with
    // deleteLater before the base fixture tears down the program state.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
};

}  // namespace

TEST_F(PageListsTest, PageListsHaveTheirColumnsInOrderWithWidths) {
  MainWindow w;
  show_every_page(w);
  struct Case {
    const char* list;
    QStringList captions;
    std::vector<int> widths;
  } cases[] = {
      {"会员超级列表框",
       {"id", "卡号", "姓名", "性别", "手机", "生日", "身份证号", "消费次数", "消费积分", "已兑积分", "注册时间", "会员类型"},
       {0, 100, 80, 40, 80, 80, 120, 60, 80, 80, 80, 80}},
      {"会员_积分兑换记录列表",
       {"id", "卡号", "姓名", "消费积分", "剩余积分", "商品名称", "兑换数量", "详细时间"},
       {0, 80, 80, 80, 80, 80, 80, 140}},
      {"商品_列表框",
       {"id", "名称", "价格", "数量", "拼音", "单位", "提供商姓名", "提供商电话", "商品类型", "库存报警", "积分", "状态",
        "商品编码", "图片"},
       {0, 80, 80, 80, 80, 40, 80, 80, 80, 80, 80, 0, 0, 0}},
      {"商品分类_列表框", {"", "分类"}, {0, 57}},
      {"日记账_列表框", {"id", "摘要", "收入", "支出", "操作员", "详细时间"}, {0, 360, 80, 80, 80, 140}},
      {"交班列表框", {"流水", "桌号", "消费类型", "收入", "支出", "操作员", "时间"}, {110, 100, 240, 100, 100, 100, 140}},
      {"账单_列表框",
       {"流水", "桌号", "人次", "老人", "成人", "儿童", "押金", "餐具", "酒水", "人员合计", "消费总计", "操作员", "详细时间",
        "详情补打"},
       {90, 90, 30, 30, 30, 30, 50, 50, 50, 80, 80, 70, 140, 80}},
  };
  for (const Case& c : cases) {
    const auto found = w.findChildren<QTableView*>(c.list);
    // A missing or duplicated object name stops this case; the list name is streamed so the
    // failing case is identifiable.
    ASSERT_EQ(found.size(), 1) << c.list;
    QTableView* list = found.front();
    EXPECT_EQ(list_model(list)->headers(), c.captions) << c.list;
    std::vector<int> widths;
    // list_given_width and list_column_width count columns from 1, while sectionSizeHint counts
    // from 0, hence col - 1; for example, col 1 of 会员超级列表框 is "id" with given width 0.
    for (int col = 1; col <= c.captions.size(); ++col) {
      widths.push_back(list_given_width(list, col));
      // Hidden stays hidden; the others show at least their titles.
      if (c.widths[col - 1] == 0) EXPECT_EQ(list_column_width(list, col), 0) << c.list;
      else EXPECT_GE(list_column_width(list, col), list->horizontalHeader()->sectionSizeHint(col - 1)) << c.list;
    }
    // The given widths are compared as a whole vector after the loop, so a mismatch prints every
    // column of that list.
    EXPECT_EQ(widths, c.widths) << c.list;
  }

  // The hidden first column still holds the id.
  QTableView* categories = w.findChild<QTableView*>("商品分类_列表框");
  auto c = database->connect();
  ASSERT_TRUE(c->run("insert into 分类 (名称, 类型) values ('饮料', '商品类型')"));
  // The where clause limits the read to the row just inserted, so fill_list reports exactly 1 row.
  const int rows = fill_list(categories, db::read_list(*state().db_connection, "分类", state().category_field_names,
                                                        "where 名称='饮料'"));
  ASSERT_EQ(rows, 1);
  EXPECT_EQ(list_cell(categories, 1, 1), QString::number(c->insert_id()));
  EXPECT_EQ(list_cell(categories, 1, 2), "饮料");
  EXPECT_EQ(list_column_width(categories, 1), 0);
}

TEST_F(PageListsTest, PageToolbarsHaveTheirButtonsInOrderWithWidthsEvenWithoutPictures) {
  // The picture is removed before the window is built; the assert also requires that it existed.
  ASSERT_TRUE(QFile::remove(run_folder->file("skin/anniu_skin/suoyou.png")));
  MainWindow w;
  show_every_page(w);
  struct Bar {
    const char* bar;
    QStringList captions;
    std::vector<int> widths;
  } bars[] = {
      {"会员_工具条",
       {"添加", "修改", "删除", "积分兑换", "个人兑换记录", "全部兑换记录", "换卡补卡", "返回会员列表"},
       {80, 80, 80, 100, 120, 120, 100, 120}},
      {"商品_工具条", {"插入图片", "添加", "修改", "删除"}, {100, 80, 80, 80}},
      {"桌号_工具条", {"添加桌号", "修改编辑", "删除桌号"}, {85, 85, 85}},
  };
  for (const Bar& b : bars) {
    const auto found = w.findChildren<QToolBar*>(b.bar);
    ASSERT_EQ(found.size(), 1) << b.bar;
    QToolBar* bar = found.front();
    QStringList captions;
    std::vector<int> widths;
    for (int n = 1; n <= toolbar_button_count(bar); ++n) {
      QAction* a = toolbar_button(bar, n);
      captions << a->text();
      // Width is measured on the button widget the toolbar created for the action.
      widths.push_back(bar->widgetForAction(a)->width());
      // Each action carries its 1-based position as its data.
      EXPECT_EQ(a->data().toInt(), n) << b.bar;
      EXPECT_FALSE(a->isCheckable()) << b.bar;
      // The members' two buttons drawn from the removed picture go without one.
      const bool missing = QString(b.bar) == "会员_工具条" && (n == 6 || n == 7);
      EXPECT_EQ(a->icon().isNull(), missing) << b.bar << n;
    }
    EXPECT_EQ(captions, b.captions);
    EXPECT_EQ(widths, b.widths) << b.bar;
  }
}

TEST_F(PageListsTest, TheMembersPageShowsItsMemberListWhereTheRedemptionListAlsoStands) {
  MainWindow w;
  w.show();
  w.open_page(MainPage::Members);
  auto* bottom = w.findChild<QGroupBox*>("会员_分组底");
  auto* members = w.findChild<QGroupBox*>("会员_分组1");
  auto* redemptions = w.findChild<QGroupBox*>("会员_分组2");
  ASSERT_TRUE(bottom && members && redemptions);
  // isHidden checks that the box was explicitly hidden, so it holds even though the window has
  // been shown.
  EXPECT_TRUE(redemptions->isHidden());
  EXPECT_EQ(members->parentWidget(), bottom);
  EXPECT_EQ(redemptions->parentWidget(), bottom);
}
