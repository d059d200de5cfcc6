/*
 * Drives the points-exchange dialog against a real database. The fixture inserts one member with
 * 100 points, 5 redeemed and 4 visits, builds the SelectedMember from that row, and pins the
 * program clock so written times are known. Tests seed goods, open the dialog, pick an item
 * through on_points_goods_clicked, click the exchange button, and then check the member's totals,
 * the stock and the 兑换记录 rows. Each expected message box is queued on answers before the click
 * that raises it.
 */
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include "backoffice/members/points_exchange_window.h"
#include "backoffice/stores/back_office_state.h"
#include "core/state/program_clock.h"
#include "program_fixture.h"

namespace {

class PointsExchangeWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    set_program_clock([] { return QDateTime::fromString("2026-12-12 10:20:30", "yyyy-MM-dd HH:mm:ss"); });
    ASSERT_TRUE(conn().run("insert into 会员 set 卡号='123', 姓名='张三', 消费次数=4, 消费积分=100, 已兑积分=5"));
    // The member's values are strings that the labels show verbatim, for example "100.00" and
    // "5.00".
    member = {static_cast<std::int64_t>(conn().insert_id()), "123", "张三", "100.00", "5.00", "4"};
  }
  void TearDown() override {
    set_program_clock({});
    ProgramTest::TearDown();
  }
  db::Connection& conn() { return *state().db_connection; }
  QString value(const QString& sql) { return first_value(conn(), sql); }
  // Status defaults to "1" and stock to "3"; in the first test, only goods with status "1" reach
  // the wall.
  void seed_goods(const QString& name, const QString& points, const QString& status = "1", const QString& stock = "3") {
    ASSERT_TRUE(conn().run("insert into 商品 set 名称=?, 积分=?, 状态=?, 数量=?", {name, points, status, stock}));
  }
  static QString text(QWidget& w, const char* label) { return w.findChild<QLabel*>(label)->text(); }
  static QListWidget* wall(QWidget& w) { return w.findChild<QListWidget*>("图标列表框EX1"); }
  // Clicks the goods item with this caption.
  static void choose(PointsExchangeWindow& w, const QString& name) {
    // Items are scanned in wall order, and the first item whose caption matches is clicked.
    for (int i = 0; i < wall(w)->count(); ++i)
      if (wall(w)->item(i)->text() == name) return w.on_points_goods_clicked(wall(w)->item(i));
    // ADD_FAILURE records the failure but lets the test continue.
    ADD_FAILURE() << "no goods " << name.toStdString();
  }
  // How opaque the middle of an item's picture is (0: an empty picture).
  static int centre_alpha(QListWidgetItem* item) {
    const QImage image = item->icon().pixmap(80, 80).toImage();
    // Returns -1 for a null image and 0 when the centre pixel is fully transparent; the 20×20 red
    // PNG from the second test gives a nonzero value here.
    return image.isNull() ? -1 : image.pixelColor(image.width() / 2, image.height() / 2).alpha();
  }
  static void exchange(QWidget& w) { w.findChild<QPushButton*>("积分_兑换按钮")->click(); }
  QString member_points() { return value("select concat(消费积分,'/',已兑积分) from 会员"); }
  SelectedMember member;
};

TEST_F(PointsExchangeWindowTest, ShowsTheMemberAndOnlyTheActiveGoods) {
  seed_goods("毛巾", "80");
  seed_goods("停用", "10", "0");
  seed_goods("删除", "10", "-1");
  seed_goods("杯子", "20", "1", "7");
  PointsExchangeWindow w(member);
  EXPECT_EQ(w.windowTitle(), "回馈用户积分兑换商品好礼送不停");
  EXPECT_EQ(text(w, "积分_卡号标签"), "123");
  EXPECT_EQ(text(w, "积分_姓名标签"), "张三");
  EXPECT_EQ(text(w, "积分_积分标签"), "100.00");
  EXPECT_EQ(text(w, "积分_已兑积分标签"), "5.00");
  EXPECT_EQ(text(w, "积分_消费次数签"), "4");
  EXPECT_TRUE(text(w, "积分_商品名称").isEmpty());
  // Of the four seeded goods, only 毛巾 and 杯子 (status "1") are listed, in insertion order.
  ASSERT_EQ(wall(w)->count(), 2);
  EXPECT_EQ(wall(w)->item(0)->text(), "毛巾");
  EXPECT_EQ(wall(w)->item(1)->text(), "杯子");
  EXPECT_EQ(centre_alpha(wall(w)->item(0)), 0);  // empty picture
  EXPECT_EQ(w.findChild<QWidget*>("外形框EX2")->parentWidget(), w.findChild<QWidget*>("分组框EX1"));
  EXPECT_FALSE(w.findChild<QLabel*>("图片框EX1")->pixmap().isNull());
  choose(w, "杯子");
  EXPECT_EQ(text(w, "积分_商品名称"), "杯子");
  EXPECT_EQ(text(w, "积分_所需积分"), "20");
  EXPECT_EQ(text(w, "积分_剩余数量"), "7");
  // The chosen item's id is kept in back_office_state and compared as text with the database's id.
  EXPECT_EQ(back_office_state().selected_reward_goods_id, value("select id from 商品 where 名称='杯子'"));
}

TEST_F(PointsExchangeWindowTest, GoodsPicturesComeFromTheDatabase) {
  QImage red(20, 20, QImage::Format_ARGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  ASSERT_TRUE(red.save(&buffer, "PNG"));
  // The PNG bytes are sent as hex text and turned back into binary by unhex in SQL.
  ASSERT_TRUE(conn().run("insert into 商品 set 名称='杯子', 积分='20', 状态='1', 图片=unhex(?)", {QString::fromLatin1(png.toHex())}));
  seed_goods("毛巾", "80");
  PointsExchangeWindow w(member);
  EXPECT_NE(centre_alpha(wall(w)->item(0)), 0);
  EXPECT_EQ(centre_alpha(wall(w)->item(1)), 0);
  // Both items count as pictures even though only 杯子 has stored bytes; reject releases them,
  // bringing the count to 0.
  EXPECT_EQ(w.picture_count(), 2);
  w.reject();
  EXPECT_EQ(w.picture_count(), 0);
}

TEST_F(PointsExchangeWindowTest, EqualPointsRedeemAndClose) {
  seed_goods("毛巾", "100", "1", "0");
  PointsExchangeWindow w(member);
  w.show();
  answers->expect_message("请选择商品！");
  // Exchanging before choosing any item only raises the prompt; the exchange goes through later.
  exchange(w);
  choose(w, "毛巾");
  answers->expect_message("积分兑换成功！");
  exchange(w);
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_FALSE(w.isVisible());
  // 100 − 100 leaves 0 points, and 5 + 100 gives 105 redeemed.
  EXPECT_EQ(member_points(), "0.00/105.00");
  EXPECT_EQ(value("select 数量 from 商品"), "-1");
  EXPECT_EQ(value("select concat_ws('|',卡号,姓名,消费积分,剩余积分,时间,详细时间,商品名称,兑换数量) from 兑换记录"),
            "123|张三|100|0|2026-12-12|2026-12-12 10:20:30|毛巾|1");
}

TEST_F(PointsExchangeWindowTest, RefusalsLeaveEverythingAndTheWindowOpen) {
  seed_goods("贵", "100.5");
  seed_goods("毛巾", "80");
  seed_goods("倒贴", "-5");
  struct Case {
    const char* goods;
    const char* before;  // what another terminal did after the window opened
    const char* message;
  } cases[] = {
      {"贵", "", "对不起，您的积分不足；不能兑换此商品！"},
      {"毛巾", "update 会员 set 消费积分=50", "对不起，您的积分不足；不能兑换此商品！"},
      {"倒贴", "", "该商品的所需积分应为不小于0的数，不能兑换！"},
      {"毛巾", "update 商品 set 状态='0' where 名称='毛巾'", "积分兑换失败！\n该会员已被注销，或该商品已被下架、删除或改价"},
      {"毛巾", "delete from 会员", "积分兑换失败！\n该会员已被注销，或该商品已被下架、删除或改价"},
  };
  auto other = database->connect();
  for (const Case& c : cases) {
    ASSERT_TRUE(other->run("update 会员 set 消费积分=100"));
    ASSERT_TRUE(other->run("update 商品 set 状态='1'"));
    PointsExchangeWindow w(member);
    w.show();
    choose(w, QString::fromUtf8(c.goods));
    const QString points = member_points();
    if (*c.before) {
      ASSERT_TRUE(other->run(QString::fromUtf8(c.before)));
    }
    // Stock is read after the other terminal's change, so the check below compares against what
    // existed when the click came.
    const QString stock = value("select group_concat(数量) from 商品");
    answers->expect_message(QString::fromUtf8(c.message));
    exchange(w);
    EXPECT_TRUE(w.isVisible()) << c.message;
    EXPECT_EQ(value("select count(*) from 兑换记录"), "0") << c.message;
    EXPECT_EQ(value("select group_concat(数量) from 商品"), stock) << c.message;
    // Points are compared only when no other change was applied, since the other cases alter or
    // delete the member themselves.
    if (!*c.before) {
      EXPECT_EQ(member_points(), points) << c.message;
    }
  }
  EXPECT_EQ(value("select count(*) from 会员"), "0");
}

TEST_F(PointsExchangeWindowTest, KeptStockHandsOutOnlyWhatIsLeft) {
  // Setting 无限库存 to "否" makes stock count, and the single item seeded below can be handed out
  // once.
  state().settings_row.无限库存 = "否";
  seed_goods("毛巾", "10", "1", "1");
  PointsExchangeWindow w(member);
  w.show();
  choose(w, "毛巾");
  answers->expect_message("积分兑换成功！");
  exchange(w);
  EXPECT_EQ(value("select 数量 from 商品"), "0");
  // Another window still showing the last item: nothing is left to hand out, nothing is written.
  PointsExchangeWindow again(member);
  again.show();
  choose(again, "毛巾");
  const QString points = member_points();
  answers->expect_message("该商品库存不足，不能兑换！");
  exchange(again);
  EXPECT_TRUE(again.isVisible());
  EXPECT_EQ(value("select 数量 from 商品"), "0");
  // The refused second exchange adds no record, so the first exchange's record stays the only one.
  EXPECT_EQ(value("select count(*) from 兑换记录"), "1");
  EXPECT_EQ(member_points(), points);
}

}  // namespace
