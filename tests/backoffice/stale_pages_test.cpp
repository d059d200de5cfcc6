// A page of the main window shows what the database holds once another window changed it: the
// settings window (a restore, a new goods type) returns to the page it was opened over.
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "backoffice/goods/goods_page.h"
#include "backoffice/members/members_page.h"
#include "backoffice/settings/settings_lookup_pages.h"
#include "backoffice/settings/settings_window.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/settings_window_hooks.h"
#include "frontdesk/floor/table_admin_page.h"
#include "program_fixture.h"
#include "ui_GoodsPage.h"
#include "ui_MainWindow.h"
#include "ui_MembersPage.h"
#include "ui_SettingsCategoriesPage.h"

namespace {

class StalePagesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    login_as("admin");
    clear_main_window_registrations();
    register_goods_page();
    register_table_admin_page();
    register_members_page();
    register_settings_window();
    // The second connection writes rows the main window did not make, so a page only shows them if
    // it reads the database again.
    other = database->connect();
  }
  // Close the window and drop the registrations first, then deliver posted events and deferred
  // deletes so widgets queued with deleteLater are destroyed while the second connection and the
  // base fixture still exist.
  void TearDown() override {
    if (main) main->close();
    register_settings_window_opener(nullptr);
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    other.reset();
    ProgramTest::TearDown();
  }
  // The window is created with no parent and kept in `main`; TearDown closes it. Its clock is
  // stopped before it is shown so that clock's timer is out of the way during the test.
  void open_page(MainPage page) {
    main = new MainWindow;
    main->clock()->stop();
    main->show();
    main->open_page(page);
  }
  // Adds a value of a category class through the settings window, as its page does.
  void add_category_in_settings(const QString& category_class, const QString& name) {
    // Queues the answer for the next SettingsWindow dialog, so it must be called before the click
    // that opens that window, and answers->verify() checks it ran. Inside, it triggers the toolbar
    // button whose text is the category class (buttons count from 1; with no match none is
    // triggered), types the name, expects the "添加成功" message and triggers the first button of
    // 分类_工具条.
    answers->expect_dialog("SettingsWindow", [=, this](QDialog& d) {
      auto& w = static_cast<SettingsWindow&>(d);
      for (int n = 1; n <= toolbar_button_count(w.categories_page()->form()->分类工具条); ++n)
        if (toolbar_button(w.categories_page()->form()->分类工具条, n)->text() == category_class) toolbar_button(w.categories_page()->form()->分类工具条, n)->trigger();
      w.categories_page()->form()->大类_名称编辑框->setText(name);
      answers->expect_message("添加成功");
      toolbar_button(w.categories_page()->form()->分类_工具条, 1)->trigger();
      d.close();
      return d.result();
    });
  }
  // Collects column 2 of every row of 商品分类_列表框, rows counted from 1; with no rows the list is
  // empty.
  QStringList category_list() {
    QStringList names;
    for (int row = 1; row <= list_row_count(GoodsPage::of(*main)->form()->商品分类_列表框); ++row)
      names << list_cell(GoodsPage::of(*main)->form()->商品分类_列表框, row, 2);
    return names;
  }

  std::unique_ptr<db::Connection> other;
  MainWindow* main = nullptr;
};

TEST_F(StalePagesTest, TheTableAdministrationPageLosesATableTheSettingsWindowRemoved) {
  // Both tables exist before the window opens, so the page starts with two entries.
  ASSERT_TRUE(other->run("insert into 桌台 (桌号,区位) values ('一楼01','一区'),('一楼02','一区')"));
  open_page(MainPage::Tables);
  auto* tables = main->findChild<QListWidget*>("桌号_列表框");
  ASSERT_NE(tables, nullptr);
  ASSERT_EQ(tables->count(), 2);
  // The restore in the settings window brings back a database without 一楼02.
  answers->expect_dialog("SettingsWindow", [&](QDialog& d) {
    EXPECT_TRUE(other->run("delete from 桌台 where 桌号='一楼02'"));
    d.close();
    return d.result();
  });
  main->findChild<QToolButton*>("设置按钮")->click();
  answers->verify();
  ASSERT_EQ(tables->count(), 1);
  EXPECT_EQ(tables->item(0)->text(), "一楼01");
}

TEST_F(StalePagesTest, TheGoodsPageListsATypeAddedThroughItsPlusButtonAndKeepsTheForm) {
  open_page(MainPage::Goods);
  EXPECT_TRUE(category_list().isEmpty());
  GoodsPage* page = GoodsPage::of(*main);
  page->form()->商品_名称编辑框->setText("酸梅汤");
  // The dialog answer is queued here and runs when the plus button below opens the settings window
  // over the goods page.
  add_category_in_settings("商品类型", "饮品");
  page->form()->商品_类型添加按钮->click();
  answers->verify();
  EXPECT_EQ(category_list(), QStringList({"饮品"}));
  EXPECT_GE(page->form()->商品_类型组合框->findText("饮品"), 0);
  // A refresh that rebuilt the whole form would clear the name typed before the settings window
  // opened.
  EXPECT_EQ(page->form()->商品_名称编辑框->text(), "酸梅汤") << "the form being filled stays";
  // Another terminal's type shows at the next showing of the page.
  ASSERT_TRUE(other->run("insert into 分类 (名称,类型) values ('凉菜','商品类型')"));
  // Showing the page again reloads the list; the expected order 饮品, 凉菜 is the order the two rows
  // were added.
  main->open_page(MainPage::Goods);
  EXPECT_EQ(category_list(), QStringList({"饮品", "凉菜"}));
}

TEST_F(StalePagesTest, TheMembersPageTakesAMemberTypeAddedInTheSettingsWindowAndKeepsTheForm) {
  open_page(MainPage::Members);
  auto* page = main->findChild<MembersPage*>();
  ASSERT_NE(page, nullptr);
  page->form()->会员_姓名编辑框->setText("李四");
  // The member row comes from the other connection before the settings window opens, so returning
  // from it must reload the member list as well as the member types.
  ASSERT_TRUE(other->run("insert into 会员 (卡号,姓名) values ('8800777','王五')"));
  add_category_in_settings("会员类型", "钻石卡");
  main->findChild<QToolButton*>("设置按钮")->click();
  answers->verify();
  EXPECT_GE(page->form()->会员_会员类型->findText("钻石卡"), 0);
  EXPECT_EQ(page->form()->会员_姓名编辑框->text(), "李四");
  EXPECT_EQ(list_row_count(MembersPage::of(*main)->form()->会员超级列表框), 1) << "another terminal's member shows too";
}

}  // namespace
