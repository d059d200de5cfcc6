/*
 * Builds the default second-consumption receipt template from fixed lines that hold $name$
 * placeholders, and joins them with CRLF.
 */
#include "core/database/second_consumption_template.h"

#include <QStringList>

QString default_second_consumption_template() {
  // Both rules are 31 characters wide. Some lines below keep a trailing blank as written.
  const QString eq(31, '='), dash(31, '-');
  const QStringList lines = {
      "$店名$",
      eq,
      "桌号：$桌号$ ",
      dash + " ",
      "时间：$日期$ ",
      dash,
      "餐具：$餐具$      押 金：$押金$ ",
      eq,
      "         人员价格详情",
      dash,
      "老人价格: $老人价格$ × $老人$",
      "成人价格: $成人价格$ × $成人$ ",
      "儿童价格: $儿童价格$ × $儿童$",
      "总 人 数: $人数$",
      "          人员合计: $人员合计$",
      eq,
      "编号：$编号$",
      eq,
      "           商 品 详 单 ",
      dash,
      "名称        数量       价格",
      "$报表$ ",
      "         酒水合计： $酒水合计$",
      eq,
      "  二次消费票据、不作结算使用",
      eq,
      "                合计：$合计$",
      dash,
      "订餐电话：$订餐电话$",
      "         模版可自行修改",
  };
  return lines.join("\r\n");
}
