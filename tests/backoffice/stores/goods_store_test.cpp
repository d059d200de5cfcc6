/*
 * Tests the goods form checks and the goods store against a test database. check_goods_to_add and
 * check_goods_to_modify return either nothing or a refusal that carries a message and the form
 * field to focus, in a fixed order of checks. The text helpers format prices, stock changes and
 * counts for the form. The store tests add, modify, delete and list goods, and check that
 * pictures, quoting characters and stock changes made on another connection come through as
 * expected.
 */
#include <gtest/gtest.h>

#include "backoffice/stores/goods_input.h"
#include "backoffice/stores/goods_store.h"
#include "test_db.h"
#include "test_helpers.h"

namespace {

using goods::FormField;
using goods::GoodsValues;

// The supplier holds a quote and the phone a backslash, so the store tests can show that such
// texts are saved exactly as typed.
GoodsValues cola() {
  GoodsValues v;
  v.name = "可乐";
  v.price = "3.00";
  v.quantity = "20";
  v.initials = "KL";
  v.unit = "瓶";
  v.supplier = "O'Neil";
  v.phone = "0571\\88";
  v.type = "饮料";
  v.alarm = "10";
  v.points = "0";
  v.state = "0";
  v.code = "2026121219305";
  return v;
}

// Each case changes one field of a valid cola and names the expected message and focus field; an
// empty message means accepted.
TEST(GoodsInput, AddIsCheckedInTheFormsOrder) {
  struct Case {
    const char* what;
    void (*change)(GoodsValues&);
    qsizetype picture;
    QString message;  // empty: accepted
    FormField focus;
  };
  // The picture limit is 30720 bytes (30 × 1024). The case one byte over also clears the name yet
  // still gets the picture message, which shows the picture size is checked before any field; the
  // size shows as 30.01, so it never reads as the limit itself.
  const Case cases[] = {
      {"complete", [](GoodsValues&) {}, 0, "", FormField::None},
      {"picture of 30720 bytes", [](GoodsValues&) {}, 30720, "", FormField::None},
      {"picture one byte more", [](GoodsValues& v) { v.name.clear(); }, 30721, "图片尺寸过大【30.01】不得超过[30]kb",
       FormField::None},
      {"no name", [](GoodsValues& v) { v.name.clear(); }, 0, "请填写商品名称", FormField::Name},
      {"no price", [](GoodsValues& v) { v.price.clear(); }, 0, "请填写商品价格", FormField::Price},
      {"price abc", [](GoodsValues& v) { v.price = "abc"; }, 0, "商品价格请填写不小于0的金额，最多两位小数",
       FormField::Price},
      {"negative price", [](GoodsValues& v) { v.price = "-1"; }, 0, "商品价格请填写不小于0的金额，最多两位小数",
       FormField::Price},
      {"no quantity", [](GoodsValues& v) { v.quantity.clear(); }, 0, "请填写商品数量", FormField::Quantity},
      {"quantity abc", [](GoodsValues& v) { v.quantity = "abc"; }, 0, "商品数量必须是不小于0的整数", FormField::Quantity},
      {"quantity 1.5", [](GoodsValues& v) { v.quantity = "1.5"; }, 0, "商品数量必须是不小于0的整数", FormField::Quantity},
      {"quantity -3", [](GoodsValues& v) { v.quantity = "-3"; }, 0, "商品数量必须是不小于0的整数", FormField::Quantity},
      {"quantity 0", [](GoodsValues& v) { v.quantity = "0"; }, 0, "", FormField::None},
      {"exchange with points 0", [](GoodsValues& v) { v.state = "1"; }, 0, "您选择参加积分兑换商品；积分不能为空！",
       FormField::Points},
      {"exchange without points",
       [](GoodsValues& v) {
         v.state = "1";
         v.points.clear();
       },
       0, "您选择参加积分兑换商品；积分不能为空！", FormField::Points},
      {"exchange with points -5",
       [](GoodsValues& v) {
         v.state = "1";
         v.points = "-5";
       },
       0, "您选择参加积分兑换商品；积分不能为空！", FormField::Points},
      {"exchange with points 200",
       [](GoodsValues& v) {
         v.state = "1";
         v.points = "200";
       },
       0, "", FormField::None},
      {"points 0 outside the exchange", [](GoodsValues& v) { v.state = "-1"; }, 0, "", FormField::None},
  };
  for (const Case& c : cases) {
    GoodsValues v = cola();
    c.change(v);
    // The refusal is optional: an empty optional means the values may be saved.
    const auto refusal = goods::check_goods_to_add(v, c.picture);
    EXPECT_EQ(refusal ? refusal->message : QString(), c.message) << c.what;
    if (refusal) {
      EXPECT_EQ(refusal->focus, c.focus) << c.what;
    }
  }
}

// Modify checks the points first, even when the picture is too large, then the picture; the last
// argument says whether the quantity was changed, and only then is the quantity checked.
TEST(GoodsInput, ModifyChecksPointsFirstAndTheQuantityOnlyWhenChanged) {
  GoodsValues v = cola();
  v.state = "1";
  EXPECT_EQ(goods::check_goods_to_modify(v, 40000, false)->message, "您选择参加积分兑换商品；积分不能为空！");
  v.state = "0";
  EXPECT_EQ(goods::check_goods_to_modify(v, 30721, false)->message, "图片尺寸过大【30.01】不得超过[30]kb");
  EXPECT_FALSE(goods::check_goods_to_modify(v, 30720, false));
  // An empty quantity passes while unchanged, because modify then leaves the stored stock alone.
  v.quantity = "";
  EXPECT_FALSE(goods::check_goods_to_modify(v, 0, false));
  EXPECT_EQ(goods::check_goods_to_modify(v, 0, true)->message, "请填写商品数量");
  v.quantity = "abc";
  EXPECT_EQ(goods::check_goods_to_modify(v, 0, true)->message, "商品数量必须是不小于0的整数");
  // With the quantity unchanged, the bad "abc" quantity is skipped and the empty price is what
  // gets refused.
  v.price = "";
  EXPECT_EQ(goods::check_goods_to_modify(v, 0, false)->message, "请填写商品价格");
}

// Modifying is checked like adding: the name box gets the focus back, the others name themselves.
TEST(GoodsInput, TextsTheColumnsCannotHoldAreRefusedOnModifyAsOnAdd) {
  // Both the add check and the modify check must refuse the emoji in the name, with the same
  // message and focus.
  GoodsValues v = cola();
  v.name = QString::fromUtf8("可乐😀");
  for (const auto& refusal : {goods::check_goods_to_add(v, 0), goods::check_goods_to_modify(v, 0, false)}) {
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->message, QString::fromUtf8("商品名称含有不能保存的字符：😀"));
    EXPECT_EQ(refusal->focus, goods::FormField::Name);
  }
  v = cola();
  // A single repeated character shows the limit is counted in characters: 256 is refused and 255
  // passes.
  v.supplier = QString(256, QChar(0x5546));
  EXPECT_EQ(goods::check_goods_to_modify(v, 0, false)->message, "供应商的内容太长，最多255个字符");
  v.supplier = QString(255, QChar(0x5546));
  EXPECT_FALSE(goods::check_goods_to_modify(v, 0, false));
}

TEST(GoodsInput, TextsOfPricesQuantitiesAndCounts) {
  EXPECT_EQ(goods::price_text("5"), "5.00");
  EXPECT_EQ(goods::price_text(" 5.5 "), "5.50");
  // What is no amount stays as typed, for the save to refuse it.
  for (const char* typed : {"abc", "3.456", "", "-1", "1e3"}) EXPECT_EQ(goods::price_text(typed), typed);
  // quantity_change gives the new value minus the old one as text, or nothing when the two are
  // equal, so "5" to "8" gives "3" and an empty old value counts as zero.
  EXPECT_FALSE(goods::quantity_change("5", "5"));
  EXPECT_FALSE(goods::quantity_change("", ""));
  EXPECT_EQ(goods::quantity_change("5", "8"), "3");
  EXPECT_EQ(goods::quantity_change("5", "0"), "-5");
  EXPECT_EQ(goods::quantity_change("", "7"), "7");
  // 40 × 1024 bytes shows as 40.00 in kilobytes against the 30 kb limit.
  EXPECT_EQ(goods::picture_too_large_text(40 * 1024), "图片尺寸过大【40.00】不得超过[30]kb");
  EXPECT_EQ(goods::goods_count_text(3, false), "共有商品数量【 3 】个");
  EXPECT_EQ(goods::goods_count_text(0, true), "找到商品数量【 0 】个");
  // A stock quantity is plain decimal digits after trimming; signs, exponents, decimals and hex
  // forms are refused.
  for (const char* good : {"0", "12", " 7 "}) EXPECT_TRUE(goods::is_stock_quantity(good)) << good;
  for (const char* bad : {"", "1e3", "+1", "1.0", "0x10"}) EXPECT_FALSE(goods::is_stock_quantity(bad)) << bad;
  // A price may drop the digits on one side of the point but has at most two decimals, and no
  // sign, unit, comma or exponent.
  for (const char* good : {"0", "5", "5.", "5.5", ".5", " 12.34 "}) EXPECT_TRUE(goods::is_price(good)) << good;
  for (const char* bad : {"", ".", "1e3", "5元", "-0.1", "1,5", "12.345"}) EXPECT_FALSE(goods::is_price(bad)) << bad;
}

class GoodsStoreTest : public ::testing::Test {
 protected:
  TestDatabase database;
  // Each test gets its own database and connection; stock reads the 数量 column of one row as text.
  std::unique_ptr<db::Connection> conn = database.connect();
  db::Connection& c() { return *conn; }
  QString stock(std::int64_t id) { return first_value(c(), "select 数量 from 商品 where id=?", {db::Value::integer(id)}); }
};

// 768 bytes covering every byte value three times, followed by quote, backslash, double quote,
// percent and underscore, which must all be stored and read back unchanged.
QByteArray every_byte() {
  QByteArray bytes;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) bytes.append(static_cast<char>(b));
  return bytes + "'\\\"%_";
}

TEST_F(GoodsStoreTest, AddStoresTheRowAndThePictureBytesAsTheyAre) {
  const QByteArray picture = every_byte();
  const goods::AddOutcome added = goods::add_goods(c(), cola(), picture);
  ASSERT_EQ(added.result, goods::AddResult::Added) << added.error.toStdString();
  EXPECT_EQ(goods::read_goods_picture(c(), added.id), picture);
  const auto row = c().query("select * from 商品 where id=?", {db::Value::integer(added.id)});
  ASSERT_TRUE(row && row->size() == 1);
  EXPECT_EQ(row->first("名称"), "可乐");
  EXPECT_EQ(row->first("提供商姓名"), "O'Neil");
  EXPECT_EQ(row->first("提供商电话"), "0571\\88");
  EXPECT_EQ(row->first("数量"), "20");
  EXPECT_EQ(row->first("状态"), "0");

  GoodsValues plain = cola();
  plain.name = "雪碧";
  plain.code = "2026121219306";
  // An empty picture reads back as an empty array, while an id with no row reads back as nothing
  // at all.
  const goods::AddOutcome without = goods::add_goods(c(), plain, {});
  ASSERT_EQ(without.result, goods::AddResult::Added);
  EXPECT_EQ(goods::read_goods_picture(c(), without.id), QByteArray());
  // An empty picture is an empty value, not NULL.
  EXPECT_EQ(first_value(c(), "select count(*) from 商品 where 图片=''"), "1");
  EXPECT_FALSE(goods::read_goods_picture(c(), without.id + 100));
}

// Each failed add differs from the stored cola in only one of name and code, and neither refusal
// may leave a row behind.
TEST_F(GoodsStoreTest, NameOrCodeInUseIsRefusedAndNothingIsAdded) {
  ASSERT_EQ(goods::add_goods(c(), cola(), {}).result, goods::AddResult::Added);
  GoodsValues same_name = cola();
  same_name.code = "1";
  EXPECT_EQ(goods::add_goods(c(), same_name, {}).result, goods::AddResult::NameTaken);
  GoodsValues same_code = cola();
  same_code.name = "雪碧";
  EXPECT_EQ(goods::add_goods(c(), same_code, {}).result, goods::AddResult::CodeTaken);
  EXPECT_EQ(first_value(c(), "select count(*) from 商品"), "1");
}

// The trigger fires only on update, so it fails only if the picture is written by an update after
// the insert; that failure must also undo the inserted row.
TEST_F(GoodsStoreTest, APictureThatCannotBeStoredTakesTheRowWithIt) {
  ASSERT_TRUE(c().run("create trigger no_pictures before update on 商品 for each row "
                      "begin if length(new.图片) > 0 then signal sqlstate '45000' set message_text='disk full'; "
                      "end if; end"))
      << c().last_error().toStdString();
  const goods::AddOutcome added = goods::add_goods(c(), cola(), "JPEG");
  EXPECT_EQ(added.result, goods::AddResult::Failed);
  EXPECT_TRUE(added.error.contains("disk full")) << added.error.toStdString();
  EXPECT_EQ(first_value(c(), "select count(*) from 商品"), "0");
}

// modify_goods applies the stock change to the stored value instead of writing the typed quantity,
// so a sale made on another connection is not lost.
TEST_F(GoodsStoreTest, ModifyChangesTheStockOnlyByWhatTheUserChanged) {
  const goods::AddOutcome added = goods::add_goods(c(), cola(), "PIC");
  ASSERT_EQ(added.result, goods::AddResult::Added);
  auto other = database.connect();
  // Another terminal sells 4 after this one showed 20.
  ASSERT_TRUE(other->run("update 商品 set 数量=数量-4 where id=?", {db::Value::integer(added.id)}));
  GoodsValues v = cola();
  v.name = "百事可乐";
  v.quantity = "20";
  // The quantity is unchanged (20 to 20), so no change is passed and the stock stays at 20 − 4 =
  // 16.
  EXPECT_EQ(goods::modify_goods(c(), added.id, v, goods::quantity_change("20", v.quantity)), db::Outcome::Done);
  EXPECT_EQ(stock(added.id), "16");
  EXPECT_EQ(first_value(c(), "select 名称 from 商品 where id=?", {db::Value::integer(added.id)}), "百事可乐");
  // 20 to 30 is a change of +10, so the stored 16 becomes 26.
  v.quantity = "30";
  EXPECT_EQ(goods::modify_goods(c(), added.id, v, goods::quantity_change("20", v.quantity)), db::Outcome::Done);
  EXPECT_EQ(stock(added.id), "26");
  // The picture stays as stored.
  EXPECT_EQ(goods::read_goods_picture(c(), added.id), "PIC");
  ASSERT_TRUE(other->run("delete from 商品"));
  // Once another connection has deleted the row, modify reports Refused instead of Done.
  EXPECT_EQ(goods::modify_goods(c(), added.id, v, std::nullopt), db::Outcome::Refused);
}

// Delete reports Done only when a row was deleted, so a second delete of the same id is Refused.
TEST_F(GoodsStoreTest, DeleteTellsWhenTheRowWasGoneAlready) {
  const goods::AddOutcome added = goods::add_goods(c(), cola(), {});
  EXPECT_EQ(goods::delete_goods(c(), added.id), db::Outcome::Done);
  EXPECT_EQ(goods::delete_goods(c(), added.id), db::Outcome::Refused);
}

// Even with 20000 bytes stored, the list statement returns an empty picture column, so listing
// never loads the pictures.
TEST_F(GoodsStoreTest, TheListStatementCarriesNoPictures) {
  ASSERT_EQ(goods::add_goods(c(), cola(), QByteArray(20000, 'x')).result, goods::AddResult::Added);
  const auto rows = c().query_texts(goods::goods_list_sql(), {}, {"名称", "图片"});
  ASSERT_TRUE(rows && rows->size() == 1);
  EXPECT_EQ(rows->front(), QStringList({"可乐", ""}));
}

}  // namespace
