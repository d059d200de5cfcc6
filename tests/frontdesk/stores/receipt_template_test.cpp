#include <gtest/gtest.h>

#include "frontdesk/receipt/receipt_template.h"
#include "gbk.h"

namespace {

// Every placeholder mapped to a value of its own, so a test sees which one filled what.
ReceiptValues distinct_values() {
  ReceiptValues v;
  int i = 0;
  for (const QString& p : receipt_placeholder_list()) v[p] = QString("v%1").arg(++i);
  return v;
}

}  // namespace

TEST(ReceiptTemplate, EveryPlaceholderIsFilledInEveryKind) {
  const ReceiptValues values = distinct_values();
  ASSERT_EQ(receipt_placeholder_list().size(), 22);
  for (ReceiptKind kind :
       {ReceiptKind::Checkout, ReceiptKind::SecondPay, ReceiptKind::ClearTable, ReceiptKind::BillDetail}) {
    // Both fill orders name exactly the 22 placeholders.
    QStringList order = receipt_fill_order(kind);
    QStringList offered = receipt_placeholder_list();
    order.sort();
    offered.sort();
    EXPECT_EQ(order, offered);
    for (const QString& p : receipt_placeholder_list())
      EXPECT_EQ(fill_receipt_template("[" + p + "]", values, kind), "[" + values[p] + "]") << p;
  }
}

TEST(ReceiptTemplate, TextAroundPlaceholders) {
  ReceiptValues v{{"$桌号$", "A01"}, {"$合计$", "106.00"}, {"$店名$", "$店名$"}, {"$订餐电话$", "8888"}};
  struct Case {
    const char* name;
    QString tmpl;
    QString printed;
  } cases[] = {
      {"plain text unchanged", "谢谢惠顾\r\n欢迎再来", "谢谢惠顾\r\n欢迎再来"},
      {"empty template", "", ""},
      {"three times filled three times", "$桌号$-$桌号$-$桌号$", "A01-A01-A01"},
      {"unknown placeholder stays", "会员：$会员$ 桌：$桌号$", "会员：$会员$ 桌：A01"},
      {"lone dollar is text", "价格$ 5 $桌号$ $", "价格$ 5 A01 $"},
      {"adjacent placeholders", "$桌号$$合计$", "A01106.00"},
      {"half a placeholder", "$桌号 $合计", "$桌号 $合计"},
      {"empty value gives empty text", "[$押金$]", "[]"},
      {"a value is not filled by itself again", "$店名$", "$店名$"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_receipt_template(c.tmpl, v, ReceiptKind::Checkout), c.printed) << c.name;
}

TEST(ReceiptTemplate, ValueHoldingALaterPlaceholderIsFilledInItsTurn) {
  const QList<ReceiptItem> items{{"$订餐电话$", "1", "0.00"}};
  ReceiptValues v{{"$报表$", receipt_item_lines(items, ReceiptKind::Checkout)}, {"$订餐电话$", "8888"},
                  {"$桌号$", "$合计$"}, {"$合计$", "9.00"}, {"$店名$", "$桌号$"}};
  EXPECT_EQ(fill_receipt_template("$报表$", v, ReceiptKind::Checkout), "8888      1     0.00元\r\n");
  // 店名 is filled before 桌号, whose value is filled before 合计: a chain of later turns.
  EXPECT_EQ(fill_receipt_template("$店名$", v, ReceiptKind::Checkout), "9.00");
  // An earlier turn is over: 桌号 holding "$店名$" stays as it is.
  v["$桌号$"] = "$店名$";
  EXPECT_EQ(fill_receipt_template("$桌号$", v, ReceiptKind::Checkout), "$店名$");
}

TEST(ReceiptTemplate, CheckoutFillsPaymentAmountsBeforeThePrices) {
  // The two orders differ: a change amount that reads like a price placeholder shows it.
  ReceiptValues v{{"$找零金额$", "$老人价格$"}, {"$老人价格$", "48"}, {"$锅底金额$", "$找零金额$"}};
  EXPECT_EQ(fill_receipt_template("$找零金额$", v, ReceiptKind::Checkout), "48");
  EXPECT_EQ(fill_receipt_template("$找零金额$", v, ReceiptKind::ClearTable), "$老人价格$");
  EXPECT_EQ(fill_receipt_template("$锅底金额$", v, ReceiptKind::SecondPay), "$老人价格$");
}

TEST(ReceiptTemplate, CheckoutExampleAndTheTemplateIsNeverChanged) {
  const QString tmpl = "桌号：$桌号$\r\n$报表$合计：$合计$";
  const QList<ReceiptItem> cart{{"可乐", "2", "6.00"}};
  const ReceiptValues v{{"$桌号$", "A01"}, {"$报表$", receipt_item_lines(cart, ReceiptKind::Checkout)},
                        {"$合计$", "106.00"}};
  const QString expected = "桌号：A01\r\n可乐      2     6.00元\r\n合计：106.00";
  EXPECT_EQ(fill_receipt_template(tmpl, v, ReceiptKind::Checkout), expected);
  EXPECT_EQ(fill_receipt_template(tmpl, v, ReceiptKind::Checkout), expected);
  EXPECT_EQ(tmpl, "桌号：$桌号$\r\n$报表$合计：$合计$");
}

TEST(ReceiptItemLines, ReprintEndsWithoutYuanAndNothingIsPadded) {
  const QList<ReceiptItem> items{{"可乐", "2", "6.00"}, {"一个非常非常长的商品名称超过纸宽", "10", "1234.50"}};
  EXPECT_EQ(receipt_item_lines(items, ReceiptKind::Checkout),
            "可乐      2     6.00元\r\n一个非常非常长的商品名称超过纸宽      10     1234.50元\r\n");
  EXPECT_EQ(receipt_item_lines(items, ReceiptKind::SecondPay), receipt_item_lines(items, ReceiptKind::ClearTable));
  EXPECT_EQ(receipt_item_lines(items, ReceiptKind::BillDetail),
            "可乐      2     6.00\r\n一个非常非常长的商品名称超过纸宽      10     1234.50\r\n");
  EXPECT_EQ(receipt_item_lines({}, ReceiptKind::Checkout), "");
}

TEST(ReceiptCopies, PrintOptionsPerReceipt) {
  struct Case {
    const char* options;
    int checkout, second_pay, clear_table;
  } cases[] = {
      {"是|2|否|1|是|1", 2, 0, 1},
      {"是|1", 0, 0, 0},  // fewer than six fields: nothing at all
      {"", 0, 0, 0},
      {"是|3|是|2|是|1|多余", 3, 2, 1},
      {"是|2.9|是|0.5|是|-1", 2, 0, 0},  // cut towards zero; below one prints none
      {"是|2张|是|abc|是|", 2, 0, 0},     // the number at the start of the text
      {"是 |2|是|2|否|2", 0, 2, 0},       // only exactly "是" switches on
      {"是|100000000000|是|99|是|100", 99, 99, 99},  // a typing slip does not empty the roll
  };
  for (const Case& c : cases) {
    EXPECT_EQ(receipt_copies(c.options, ReceiptKind::Checkout), c.checkout) << c.options;
    EXPECT_EQ(receipt_copies(c.options, ReceiptKind::SecondPay), c.second_pay) << c.options;
    EXPECT_EQ(receipt_copies(c.options, ReceiptKind::ClearTable), c.clear_table) << c.options;
    EXPECT_EQ(receipt_copies(c.options, ReceiptKind::BillDetail), 1) << c.options;
  }
}
