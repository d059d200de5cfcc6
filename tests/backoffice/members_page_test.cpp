/*
 * Exercises the members page through the main window: showing it, adding, modifying and deleting
 * members, searching, sorting, the redemption lists, the points exchange dialog and the ini-backed
 * no-card box. MembersPageTest finds rows by the card number in list column 2 and seeds members
 * with chosen counters. Most tests tick the no-card box so that adds skip the reader. Expected
 * boxes are queued on answers before each press, and results are checked both in the database and
 * in the list and form. One test routes the connection through a CommitForwarder that loses the
 * COMMIT answer and checks how the page reports the outcome.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "backoffice/members/points_exchange_window.h"
#include "commit_forwarder.h"
#include "core/kit/skin_picture.h"
#include "helpers.h"
#include "ini_file.h"
#include "members_fixture.h"

namespace {

class MembersPageTest : public MembersWindowTest {
 protected:
  // Clicks the list row whose card number is this one.
  void click_member(const QString& card) {
    // Rows count from 1, matching click_row, which selects row-1.
    for (int row = 1; row <= list_row_count(list()); ++row) {
      if (list_cell(list(), row, 2) != card) continue;
      click_row(row);
      return;
    }
    // Records a failure but keeps the test running when no row shows the card.
    ADD_FAILURE() << "no row " << card.toStdString();
  }
  QStringList cards_listed() {
    QStringList cards;
    for (int row = 1; row <= list_row_count(list()); ++row) cards << list_cell(list(), row, 2);
    return cards;
  }
  // Inserts a member with a fixed name, sex, 5 redeemed points, registration day and type, and
  // returns the new row's id.
  std::int64_t seed_member(const QString& card, const QString& visits = "1", const QString& points = "100") {
    EXPECT_TRUE(conn().run("insert into 会员 set 卡号=?, 姓名='老会员', 性别='女', 消费次数=?, 消费积分=?, 已兑积分=5, "
                           "注册时间='2014-01-01', 会员类型='VIP会员'",
                           {card, visits, points}));
    return static_cast<std::int64_t>(conn().insert_id());
  }
  // Clicks only when the box is unchecked, because each click toggles it and writes the ini value.
  void tick_no_card() {
    if (!f()->无卡_选择框->isChecked()) f()->无卡_选择框->click();
  }
};

TEST_F(MembersPageTest, ShowingThePageResetsTheFormAndListsTheMembers) {
  seed_member("123");
  seed_member("456");
  open_page();
  EXPECT_FALSE(m()->分组2->isHidden());
  // The card box is prefilled from the fixed clock, 2026-12-12 10:20:30 becoming 20261212102030,
  // and both date boxes take its day.
  EXPECT_EQ(f()->会员_卡号编辑框->text(), "20261212102030");
  EXPECT_EQ(f()->会员_生日编辑框->text(), "2026-12-12");
  EXPECT_EQ(f()->会员_注册时间编辑框->text(), "2026-12-12");
  // The counters and the registration date cannot be edited on the form.
  for (QLineEdit* box : {f()->会员_消费次数编辑框, f()->会员_消费积分编辑框, f()->会员_已兑积分编辑框, f()->会员_注册时间编辑框})
    EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
  EXPECT_EQ(f()->会员_性别组合框->count(), 2);
  EXPECT_EQ(f()->会员_性别组合框->currentText(), "男");
  EXPECT_EQ(f()->会员_性别组合框->itemText(1), "女");
  EXPECT_FALSE(f()->会员_性别组合框->itemIcon(0).isNull());
  EXPECT_EQ(f()->会员_会员类型->count(), 5);
  EXPECT_EQ(f()->会员_会员类型->currentText(), "免费会员");
  EXPECT_EQ(f()->会员_会员类型->itemData(4).toInt(), 5);
  EXPECT_EQ(f()->会员_升降组合框->itemText(0), "消费次数升序");
  EXPECT_EQ(f()->会员_升降组合框->itemData(1).toInt(), 2);
  EXPECT_EQ(cards_listed(), QStringList({"123", "456"}));
  EXPECT_EQ(f()->会员数标签->text(), "共有会员数量【 2 】人");
  EXPECT_EQ(list_given_width(list(), 2), 100);
  EXPECT_EQ(list_given_width(list(), 4), 40);
  EXPECT_EQ(list_given_width(list(), 7), 120);
  EXPECT_EQ(list_given_width(list(), 8), 60);
  // Typed values are gone the next time the page is shown.
  f()->会员_姓名编辑框->setText("未保存");
  open_page();
  EXPECT_TRUE(f()->会员_姓名编辑框->text().isEmpty());
}

TEST_F(MembersPageTest, NoCardBoxFollowsTheIniOnlyForExactlyOne) {
  const QString ini = skin_ini_file(get_current_directory());
  // Only the exact text 1 ticks the box; 0, a word, 2 and empty all leave it unticked.
  const std::pair<const char*, bool> cases[] = {{"1", true}, {"0", false}, {"是", false}, {"2", false}, {"", false}};
  for (const auto& [stored, ticked] : cases) {
    ASSERT_TRUE(write_ini_value("无卡", "无卡", QString::fromUtf8(stored), ini));
    open_page();
    EXPECT_EQ(f()->无卡_选择框->isChecked(), ticked) << stored;
  }
  // Each click writes the new state back to the ini as 1 or 0.
  f()->无卡_选择框->click();
  EXPECT_EQ(read_ini_value("无卡", "无卡", ini), "1");
  f()->无卡_选择框->click();
  EXPECT_EQ(read_ini_value("无卡", "无卡", ini), "0");
}

TEST_F(MembersPageTest, AddingWithoutCardStoresZeroCountersAndToday) {
  seed_member("123", "7", "300");
  open_page();
  tick_no_card();
  // A clicked member's figures must not travel into the new member.
  click_member("123");
  EXPECT_EQ(f()->会员_消费积分编辑框->text(), "300.00");
  f()->会员_卡号编辑框->setText("5001");
  f()->会员_姓名编辑框->setText("O'Neil 王");
  f()->会员_手机编辑框->setText("139");
  f()->会员_性别组合框->setEditText("女");
  answers->expect_message("添加成功");
  press(1);
  // The quote in the name is stored as typed. The type VIP会员 is kept from the clicked member's
  // form, since a freshly shown page starts at 免费会员.
  EXPECT_EQ(value("select concat_ws('|',姓名,性别,手机,消费次数,消费积分,已兑积分,注册时间,会员类型) from 会员 where 卡号='5001'"),
            "O'Neil 王|女|139|0|0.00|0.00|2026-12-12|VIP会员");
  // After a successful add the form resets: the card box returns to the clock number, the text
  // boxes empty, and the list and count refresh.
  EXPECT_EQ(f()->会员_卡号编辑框->text(), "20261212102030");
  EXPECT_TRUE(f()->会员_姓名编辑框->text().isEmpty());
  EXPECT_TRUE(f()->会员_手机编辑框->text().isEmpty());
  EXPECT_EQ(cards_listed(), QStringList({"123", "5001"}));
  EXPECT_EQ(f()->会员数标签->text(), "共有会员数量【 2 】人");
}

TEST_F(MembersPageTest, AddingRefusesMissingOrUnfitValues) {
  seed_member("123");
  open_page();
  tick_no_card();
  struct Case {
    const char* card;
    const char* name;
    const char* message;
    const char* focus;
  } cases[] = {
      {"", "甲", "请输入卡号后开卡！", "会员_卡号编辑框"},
      {"5001", "", "请输入姓名后开卡！", "会员_姓名编辑框"},
      {"12345678901234567", "甲", "卡号太长：最多16个字节（一个汉字算2个字节），请重新输入！", "会员_卡号编辑框"},
      {"会员卡号一二三四5", "甲", "卡号太长：最多16个字节（一个汉字算2个字节），请重新输入！", "会员_卡号编辑框"},
  };
  // Each refusal must leave focus on the box named in the case. The last case is eight Chinese
  // characters at 2 bytes each plus one digit, 17 bytes, one over the limit, like the 17-digit
  // case.
  for (const Case& c : cases) {
    f()->会员_卡号编辑框->setText(QString::fromUtf8(c.card));
    f()->会员_姓名编辑框->setText(QString::fromUtf8(c.name));
    answers->expect_message(QString::fromUtf8(c.message));
    press(1);
    EXPECT_EQ(window->focusWidget() ? window->focusWidget()->objectName() : QString(), c.focus) << c.message;
  }
  EXPECT_EQ(value("select count(*) from 会员"), "1");
}

TEST_F(MembersPageTest, ATakenNumberGetsAProposalThatTheNextClickUses) {
  seed_member("123");
  open_page();
  tick_no_card();
  f()->会员_卡号编辑框->setText("123");
  f()->会员_姓名编辑框->setText("新人");
  answers->expect_message("该卡已开卡，请点击是系统会自动分配一个新卡号！");
  // The taken number is not added; the card box instead receives the clock-based number, which the
  // next press adds.
  press(1);
  EXPECT_EQ(value("select count(*) from 会员"), "1");
  EXPECT_EQ(f()->会员_卡号编辑框->text(), "20261212102030");
  answers->expect_message("添加成功");
  press(1);
  EXPECT_EQ(value("select 姓名 from 会员 where 卡号='20261212102030'"), "新人");
}

// An add whose COMMIT answer is lost is told as the books hold it: done, failed, or unknown with
// where to check while the server stays out of reach. A card is written only once the member is
// known stored, and a second click never makes a second member.
TEST_F(MembersPageTest, AnAddWhoseAnswerIsLostIsToldAsBookedAndNeverTwice) {
  struct Case {
    CommitForwarder::Loss loss;
    bool server_out_of_reach;
    const char* message_start;
    const char* members_after;
    int card_writes;
  } cases[] = {
      {CommitForwarder::Loss::AnswerAfterServer, false, "添加成功", "1", 2},
      {CommitForwarder::Loss::StatementBeforeServer, false, "添加失败\n", "0", 0},
      {CommitForwarder::Loss::AnswerAfterServer, true,
       "添加会员结果未知：提交后与数据库的连接中断，无法确认是否已经写入。请到会员列表查看卡号4001的会员，核对后再操作，"
       "不要直接重试：",
       "1", 0},
  };
  // The page's queries go through the forwarder to the test server, so a single COMMIT answer can
  // be lost or cut off.
  CommitForwarder forwarder(test_server_params().port);
  db::ConnectParams p = database->params();
  p.port = forwarder.port();
  p.read_back_timeout = 1;
  open_page();
  // The no-card box is cleared so that a stored member is followed by card writes, which
  // card_writes counts.
  if (f()->无卡_选择框->isChecked()) f()->无卡_选择框->click();
  // The direct connection stays outside the forwarder to clear the table and count rows. Each case
  // puts a freshly forwarded connection into state.
  std::unique_ptr<db::Connection> direct = std::move(state().db_connection);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_start);
    ASSERT_TRUE(direct->run("delete from 会员"));
    reader->put_card();
    reader->writes = 0;
    state().db_connection = db::Connection::open(p);
    ASSERT_TRUE(state().db_connection);
    f()->会员_卡号编辑框->setText("4001");
    f()->会员_姓名编辑框->setText("李四");
    forwarder.arm(c.loss, "COMMIT", c.server_out_of_reach);
    answers->expect_message_starting(c.message_start);
    press(1);
    answers->verify();
    forwarder.admit();
    EXPECT_EQ(first_value(*direct, "select count(*) from 会员 where 卡号='4001'"), c.members_after);
    // The card is written only where the member is known to be stored: 2 writes there, and 0 when
    // the add failed or its outcome is unknown.
    EXPECT_EQ(reader->writes, c.card_writes);
    if (!c.server_out_of_reach) continue;
    // The form still holds the member: clicking again finds it stored instead of adding it twice.
    answers->expect_message("该卡已开卡，请点击是系统会自动分配一个新卡号！");
    press(1);
    EXPECT_EQ(first_value(*direct, "select count(*) from 会员 where 卡号='4001'"), "1");
  }
  // Hands the direct connection back so the fixture's teardown uses it.
  state().db_connection = std::move(direct);
}

TEST_F(MembersPageTest, ModifySavesTheFormButKeepsCountersAnotherTerminalChanged) {
  const std::int64_t id = seed_member("123");
  seed_member("456");
  open_page();
  answers->expect_message("请选择要修个的会员，然后再试！");
  press(2);
  click_member("123");
  auto other = database->connect();
  // Another connection adds 50 points and one visit after the member was clicked. The save must
  // keep them, turning the seeded 1 and 100 into 2 and 150.00.
  ASSERT_TRUE(other->run("update 会员 set 消费积分=消费积分+50, 消费次数=消费次数+1 where id=?", {db::Value::integer(id)}));
  f()->会员_姓名编辑框->setText("改名");
  f()->会员_卡号编辑框->setText("456");
  answers->expect_message("新卡号已存在，请检查输入的卡号是否正确！");
  // A number held by another member is refused before any change is saved.
  press(2);
  f()->会员_卡号编辑框->setText("124");
  answers->expect_message("修改成功");
  press(2);
  EXPECT_EQ(value("select concat_ws('|',卡号,姓名,消费次数,消费积分,已兑积分) from 会员 where id=?", {db::Value::integer(id)}),
            "124|改名|2|150.00|5.00");
  // After a modify, the form resets: counters are emptied and the registration date returns to the
  // clock's day.
  EXPECT_TRUE(f()->会员_消费积分编辑框->text().isEmpty());
  EXPECT_EQ(f()->会员_注册时间编辑框->text(), "2026-12-12");
  EXPECT_EQ(cards_listed(), QStringList({"124", "456"}));
}

TEST_F(MembersPageTest, DeleteRemovesOnlyTheSelectedMember) {
  // 123 and 0123 differ only as text, so deleting 0123 must leave 123 in place.
  seed_member("123");
  seed_member("0123");
  open_page();
  const QString question = "你确实要注销该会员吗？注销后将无法恢复其信息！\r\n\r\n请谨慎操作！！";
  // With no row chosen, answering Yes still ends only in the please-select message.
  answers->expect_box("注意：", QMessageBox::Yes, question).expect_message("请选择要删除的会员，再试！");
  press(3);
  click_member("0123");
  answers->expect_box("注意：", QMessageBox::No, question);
  press(3);
  EXPECT_EQ(value("select count(*) from 会员"), "2");
  answers->expect_box_enter("注意：", question);  // Enter answers No
  press(3);
  EXPECT_EQ(answers->enter_answers, QList<QMessageBox::StandardButton>{QMessageBox::No});
  EXPECT_EQ(value("select count(*) from 会员"), "2");
  f()->会员_卡号编辑框->setText("123");  // the box text does not choose the member
  answers->expect_box("注意：", QMessageBox::Yes, question).expect_message("删除数据成功");
  press(3);
  EXPECT_EQ(value("select group_concat(卡号) from 会员"), "123");
  EXPECT_EQ(cards_listed(), QStringList({"123"}));
  EXPECT_EQ(f()->会员_卡号编辑框->text(), "20261212102030");
}

TEST_F(MembersPageTest, SearchTakesTypedTextLiterally) {
  for (const char* card : {"123", "1%3", "1_3", "12"}) seed_member(card);
  open_page();
  EXPECT_EQ(f()->会员_查询编辑框->text(), "请输入卡号");
  // The search matches the card exactly as typed. % and _ are not wildcards, 1__ finds nothing
  // although 123 has three characters, and the hint text and a quoted condition find nothing. The
  // count label keeps counting all four members.
  const std::pair<const char*, QStringList> cases[] = {
      {"请输入卡号", {}}, {"1%3", {"1%3"}}, {"1_3", {"1_3"}}, {"%", {}}, {"1__", {}}, {"123", {"123"}}, {"' or '1'='1", {}},
  };
  for (const auto& [typed, found] : cases) {
    f()->会员_查询编辑框->setText(QString::fromUtf8(typed));
    f()->会员_查询按钮->click();
    EXPECT_EQ(cards_listed(), found) << typed;
    EXPECT_EQ(f()->会员数标签->text(), "共有会员数量【 4 】人") << typed;
  }
}

TEST_F(MembersPageTest, EnteringTheSearchBoxRemovesTheHintOnce) {
  open_page();
  QLineEdit* box = f()->会员_查询编辑框;
  // The hint is grey until the box is entered; the first entry clears it and turns the text black.
  // A later entry keeps typed text such as 88.
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(0xC0, 0xC0, 0xC0));
  MembersPage::of(*window)->on_members_search_entered();
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_EQ(box->palette().color(QPalette::Text), QColor(Qt::black));
  box->setText("88");
  MembersPage::of(*window)->on_members_search_entered();
  EXPECT_EQ(box->text(), "88");
}

TEST_F(MembersPageTest, SortingPutsTheLargestFirst) {
  seed_member("a", "3", "10");
  seed_member("b", "9", "5");
  seed_member("c", "1", "70");
  open_page();
  QComboBox* sort = f()->会员_升降组合框;
  // Option 0 orders by visits largest first, 9, 3, 1 giving b, a, c; option 1 orders by points,
  // 70, 10, 5 giving c, a, b.
  sort->setCurrentIndex(0);
  emit sort->activated(0);
  EXPECT_EQ(cards_listed(), QStringList({"b", "a", "c"}));
  sort->setCurrentIndex(1);
  emit sort->activated(1);
  EXPECT_EQ(cards_listed(), QStringList({"c", "a", "b"}));
  EXPECT_EQ(f()->会员数标签->text(), "共有会员数量【 3 】人");
}

TEST_F(MembersPageTest, RedemptionListsTakeThePlaceOfTheMemberList) {
  seed_member("123");
  seed_member("456");
  const QString long_name = "一把很长很长很长很长很长很长很长很长的折叠雨伞";
  // Redemptions are seeded for both members, with one long goods name to check that its column is
  // widened rather than cut.
  ASSERT_TRUE(conn().run("insert into 兑换记录 (卡号, 姓名, 商品名称) values ('123','甲','毛巾'), ('456','乙','杯子'), ('123','甲',?)",
                         {long_name}));
  open_page();
  answers->expect_message("请选择要查看的会员，然后再试！");
  // Without a chosen member, position 5 only warns and the redemption group stays hidden.
  press(5);
  EXPECT_TRUE(f()->会员_分组2->isHidden());
  QTableView* redemptions = f()->会员_积分兑换记录列表;
  // Card, name and goods of each row, in the list's columns.
  const auto listed = [&] {
    QStringList rows;
    for (int row = 1; row <= list_row_count(redemptions); ++row)
      rows << list_cell(redemptions, row, 2) + " " + list_cell(redemptions, row, 3) + " " + list_cell(redemptions, row, 6);
    // Sorted so the check does not depend on the order the list shows.
    rows.sort();
    return rows;
  };
  click_member("123");
  press(5);
  EXPECT_FALSE(f()->会员_分组2->isHidden());
  EXPECT_TRUE(f()->会员_分组1->isHidden());
  EXPECT_EQ(listed(), QStringList({"123 甲 " + long_name, "123 甲 毛巾"}));
  EXPECT_EQ(list_given_width(redemptions, 2), 200);
  EXPECT_GT(list_column_width(redemptions, 6), redemptions->fontMetrics().horizontalAdvance(long_name))
      << "the goods are not cut";
  // Position 6 lists every member's redemptions, and position 8 returns to the member list.
  press(6);
  EXPECT_EQ(listed(), QStringList({"123 甲 " + long_name, "123 甲 毛巾", "456 乙 杯子"}));
  press(8);
  EXPECT_TRUE(f()->会员_分组2->isHidden());
  EXPECT_FALSE(f()->会员_分组1->isHidden());
  // Another card after all the cards: its own rows only, the card column as wide as it was made.
  click_member("456");
  press(5);
  EXPECT_EQ(listed(), QStringList({"456 乙 杯子"}));
  EXPECT_EQ(list_given_width(redemptions, 2), 200);
}

TEST_F(MembersPageTest, PointsExchangeOpensForTheSelectedMemberAndShowsTheStoredPoints) {
  seed_member("123", "2", "100");
  ASSERT_TRUE(conn().run("insert into 商品 set 名称='毛巾', 积分='100', 状态='1', 数量=3"));
  open_page();
  answers->expect_message("请选择要参加积分兑换的会员，然后再试！");
  press(4);
  click_member("123");
  answers->expect_dialog("PointsExchangeWindow", [](QDialog& d) {
    auto& w = static_cast<PointsExchangeWindow&>(d);
    EXPECT_EQ(d.findChild<QLabel*>("积分_积分标签")->text(), "100.00");
    EXPECT_EQ(d.findChild<QLabel*>("积分_消费次数签")->text(), "2");
    auto* goods = d.findChild<QListWidget*>("图标列表框EX1");
    // Picks the first goods item by calling the slot directly, then presses exchange.
    w.on_points_goods_clicked(goods->item(0));
    d.findChild<QPushButton*>("积分_兑换按钮")->click();
    return d.result();
  });
  answers->expect_message("积分兑换成功！");
  press(4);
  // Redeeming the 100-point item takes points from 100.00 to 0.00 and redeemed points from 5 to
  // 105.00, as read from list columns 9 and 10.
  EXPECT_EQ(list_cell(list(), 1, 9), "0.00");
  EXPECT_EQ(list_cell(list(), 1, 10), "105.00");
  // The form above the list shows the stored figures, for the member still chosen.
  EXPECT_EQ(list_current_row(list()), 1);
  EXPECT_EQ(f()->会员_消费积分编辑框->text(), "0.00");
  EXPECT_EQ(f()->会员_已兑积分编辑框->text(), "105.00");
}

}  // namespace
