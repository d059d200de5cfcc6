/*
 * Tests the functions that build the placeholder map a receipt template is filled from. There is
 * one function per receipt kind: checkout, clear table, bill reprint and second pay. Each takes
 * the shop's settings, a table's bill labels, payment labels where there is a payment, and price
 * triples. Every test starts from the shop() and table_a01() fixtures and the fixed kNow, then
 * compares single entries or the whole map. The last test fills the default second-consumption
 * template and compares the text with a golden file.
 */
#include <QFile>

#include <gtest/gtest.h>

#include "core/database/second_consumption_template.h"
#include "frontdesk/receipt/receipt_values.h"
#include "gbk.h"

namespace {

// A fixed clock keeps the $日期$ entry predictable; checkout formats it as "2014-05-24 09:05:03".
const QDateTime kNow(QDate(2014, 5, 24), QTime(9, 5, 3));

// mode goes into 消费模式: with "后结算" the price entries come from the order triple, while checkout
// with "先结算" takes the period triple.
SettingsRecord shop(const QString& mode = "后结算") {
  SettingsRecord s;
  s.店名 = "好味自助火锅店";
  s.联系电话 = "0571-88886666";
  s.消费模式 = mode;
  return s;
}

// Every label is a string, as read from the window. The counts 1+2+1 give a party of 4 in the
// checkout map, and the total 322.50 minus the deposit 80.00 gives 242.50 when clearing.
BillLabels table_a01() {
  BillLabels b;
  b.table_name = "A01";
  b.serial = "20140524090503";
  b.elder_count = "1";
  b.adult_count = "2";
  b.child_count = "1";
  b.deposit = "80.00";
  b.tableware = "8.00";
  b.persons_amount = "192.00";
  b.goods_amount = "12.50";
  b.hotpot_amount = "30.00";
  b.total = "322.50";
  b.items = {{"可乐", "2", "6.00"}, {"啤酒", "1", "6.50"}};
  return b;
}

// The bill's own prices and the current band's prices; which one lands in the map depends on the
// receipt kind and the mode.
const PriceTriple kOrderPrices{"40", "60", "30"};
const PriceTriple kPeriodPrices{"48", "58", "28"};

}  // namespace

TEST(ReceiptValues, CheckoutTakesTheWindowsTextsAndPricesByMode) {
  const PaymentLabels paid{"241.75", "58.25", "300"};
  ReceiptValues v = checkout_receipt_values(shop(), table_a01(), paid, kOrderPrices, kPeriodPrices, kNow);
  // $合计$ and $应收金额$ both take the paid due 241.75, not the bill total 322.50. Each $报表$ line puts
  // name, count and amount in fixed columns and ends with 元 and CRLF.
  const ReceiptValues expected{
      {"$店名$", "好味自助火锅店"},   {"$编号$", "20140524090503"},
      {"$日期$", "2014-05-24 09:05:03"}, {"$桌号$", "A01"},
      {"$人数$", "4"},                {"$老人$", "1"},
      {"$成人$", "2"},                {"$儿童$", "1"},
      {"$餐具$", "8.00"},             {"$押金$", "80.00"},
      {"$酒水合计$", "12.50"},        {"$报表$", "可乐      2     6.00元\r\n啤酒      1     6.50元\r\n"},
      {"$合计$", "241.75"},           {"$老人价格$", "40"},
      {"$成人价格$", "60"},           {"$儿童价格$", "30"},
      {"$人员合计$", "192.00"},       {"$订餐电话$", "0571-88886666"},
      {"$锅底金额$", "30.00"},        {"$找零金额$", "58.25"},
      {"$应收金额$", "241.75"},       {"$实收金额$", "300"},
  };
  EXPECT_EQ(v, expected);
  // Paying first, the prices are the band's of the moment.
  v = checkout_receipt_values(shop("先结算"), table_a01(), paid, kOrderPrices, kPeriodPrices, kNow);
  // The only change is the mode, and the three price entries switch to kPeriodPrices 48/58/28.
  EXPECT_EQ(QStringList({v["$老人价格$"], v["$成人价格$"], v["$儿童价格$"]}), QStringList({"48", "58", "28"}));
}

TEST(ReceiptValues, PartyCountAddsTheCountLabelsAsNumbers) {
  struct Case {
    const char* elder;
    const char* adult;
    const char* child;
    const char* persons;
  } cases[] = {{"0", "0", "0", "0"}, {"", "3", "", "3"}, {"1.5", "2", "0.25", "3.75"}, {"2 人", "1", "x", "3"}};
  for (const Case& c : cases) {
    BillLabels b = table_a01();
    b.elder_count = c.elder;
    b.adult_count = c.adult;
    b.child_count = c.child;
    EXPECT_EQ(clear_table_receipt_values(shop(), b, kOrderPrices, kNow)["$人数$"], c.persons);
  }
}

TEST(ReceiptValues, ClearTableTotalIsWithoutTheDepositAndNothingWasPaid) {
  struct Case {
    const char* total;
    const char* deposit;
    const char* due;
  } cases[] = {{"322.50", "80.00", "242.50"},
               {"100.30", "100.10", "0.20"},  // exact cents, no float residue
               {"50.00", "100", "-50.00"},    // a typed deposit larger than the bill
               {"75.00", "", "75.00"}};
  for (const Case& c : cases) {
    BillLabels b = table_a01();
    b.total = c.total;
    b.deposit = c.deposit;
    const ReceiptValues v = clear_table_receipt_values(shop("先结算"), b, kOrderPrices, kNow);
    EXPECT_EQ(v["$合计$"], c.due) << c.total;
    EXPECT_EQ(v["$应收金额$"], c.due) << c.total;
    // Clearing a table takes no payment, so change and received are "0.00" rather than payment
    // labels.
    EXPECT_EQ(v["$找零金额$"], "0.00");
    EXPECT_EQ(v["$实收金额$"], "0.00");
    // The deposit is passed through exactly as typed, even when empty.
    EXPECT_EQ(v["$押金$"], c.deposit);
    EXPECT_EQ(v["$老人价格$"], "40");  // the bill's prices whatever the mode
  }
}

// Goods and hotpot are summed into $酒水合计$ (12.50+30.1 gives 42.60) and totals get two decimals.
// $锅底金额$ keeps its label "30.1", and report lines carry no 元.
TEST(ReceiptValues, ReprintFormatsTotalsAndAddsHotpotToGoods) {
  BillLabels b = table_a01();
  b.total = "322.5";
  b.goods_amount = "12.50";
  b.hotpot_amount = "30.1";
  // On a reprint the price entries come from the triple passed here, 35/55/25.
  const ReceiptValues v = bill_detail_receipt_values(shop(), b, {"35", "55", "25"}, kNow);
  EXPECT_EQ(v["$合计$"], "322.50");
  EXPECT_EQ(v["$应收金额$"], "322.50");
  EXPECT_EQ(v["$酒水合计$"], "42.60");
  EXPECT_EQ(v["$锅底金额$"], "30.1");
  EXPECT_EQ(v["$找零金额$"], "0.00");
  EXPECT_EQ(v["$实收金额$"], "0.00");
  EXPECT_EQ(v["$老人价格$"], "35");
  EXPECT_EQ(v["$报表$"], "可乐      2     6.00\r\n啤酒      1     6.50\r\n");
}

TEST(ReceiptValues, SecondPayTakesTheAddedAmounts) {
  BillLabels order = table_a01();
  order.items = {{"加菜", "1", "8.00"}};
  // Counts and amounts come from the added consumption, not the order. Elder 0, adult 1 and child
  // -1 give a party of "0", and the negative count is printed as is; table and serial still come
  // from the order labels.
  const SecondConsumptionAmounts extra{.elder_count = 0,
                                       .adult_count = 1,
                                       .child_count = -1,
                                       .persons_amount = "30.00",
                                       .tableware_amount = "0.00",
                                       .deposit_amount = "0.00",
                                       .goods_amount = "8.00",
                                       .hotpot_amount = "0.00",
                                       .total_amount = "38.00"};
  const ReceiptValues v =
      second_pay_receipt_values(shop("先结算"), order, extra, {"38.00", "12", "50"}, kOrderPrices, kNow);
  EXPECT_EQ(v["$人数$"], "0");
  EXPECT_EQ(v["$成人$"], "1");
  EXPECT_EQ(v["$儿童$"], "-1");
  EXPECT_EQ(v["$合计$"], "38.00");
  EXPECT_EQ(v["$酒水合计$"], "8.00");
  EXPECT_EQ(v["$人员合计$"], "30.00");
  EXPECT_EQ(v["$找零金额$"], "12");
  EXPECT_EQ(v["$应收金额$"], "38.00");
  EXPECT_EQ(v["$实收金额$"], "50");
  EXPECT_EQ(v["$成人价格$"], "60");
  EXPECT_EQ(v["$桌号$"], "A01");
  EXPECT_EQ(v["$编号$"], "20140524090503");
  EXPECT_EQ(v["$报表$"], "加菜      1     8.00元\r\n");
}

TEST(ReceiptValues, DefaultSecondPayTemplateFilledMatchesTheGoldenReceipt) {
  const QString tmpl = default_second_consumption_template();
  // Pins the default template's GBK length before filling, so the final check of the filled text
  // starts from a known size.
  ASSERT_EQ(gbk::byte_length(tmpl), 820);
  const SecondConsumptionAmounts extra{.adult_count = 1,
                                       .persons_amount = "60.00",
                                       .tableware_amount = "2.00",
                                       .deposit_amount = "20.00",
                                       .goods_amount = "14.50",
                                       .hotpot_amount = "0.00",
                                       .total_amount = "96.50"};
  BillLabels order = table_a01();
  order.items = {{"可乐", "2", "6.00"}, {"青岛啤酒", "1", "8.50"}};
  const QString filled = fill_receipt_template(
      tmpl, second_pay_receipt_values(shop("先结算"), order, extra, {"96.50", "3.5", "100"}, kOrderPrices, kNow),
      ReceiptKind::SecondPay);
  // BUFFETPOS_SOURCE_DIR points at the source tree, so the golden file is read in place and
  // compared as UTF-8 text.
  QFile golden(BUFFETPOS_SOURCE_DIR "/tests/frontdesk/golden/second_pay_receipt.txt");
  ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
  EXPECT_EQ(filled, QString::fromUtf8(golden.readAll()));
  EXPECT_EQ(gbk::byte_length(filled), 837);  // 820 of the template, 17 more once filled
}
