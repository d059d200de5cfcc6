/*
 * Defines the bills and low-stock export layouts and turns a header row plus rows of text into a
 * one-sheet workbook. map_header matches the template's header cells to layout fields by exact
 * name. make_export_workbook writes the header, the column widths and the texts.
 * make_export_template builds the header row alone from a layout.
 */
#include "backoffice/excel/xls_export_layout.h"

#include <QHash>

#include "backoffice/excel/biff8_workbook.h"

const ExportLayout kBillsExportLayout = {
    QStringLiteral("zd"),
    QStringLiteral("账单导出xls模板.xls"),
    {
        {QStringLiteral("流水编号"), QStringLiteral("流水")},
        {QStringLiteral("桌号"), QStringLiteral("桌号")},
        {QStringLiteral("人次"), QStringLiteral("人次")},
        {QStringLiteral("老人"), QStringLiteral("老人")},
        {QStringLiteral("成人"), QStringLiteral("成人")},
        {QStringLiteral("儿童"), QStringLiteral("儿童")},
        {QStringLiteral("押金"), QStringLiteral("押金")},
        {QStringLiteral("餐具"), QStringLiteral("餐具")},
        {QStringLiteral("酒水"), QStringLiteral("酒水")},
        {QStringLiteral("人员价格"), QStringLiteral("成老童")},
        {QStringLiteral("合计金额"), QStringLiteral("现金消费")},
        {QStringLiteral("操作员"), QStringLiteral("操作员")},
        {QStringLiteral("时间"), QStringLiteral("详细时间")},
    },
};

// The blank before ".xls" is part of the installed file's name.
const ExportLayout kLowStockExportLayout = {
    QStringLiteral("kc"),
    QStringLiteral("库存导出xls模板 .xls"),
    {
        {QStringLiteral("名称"), QStringLiteral("名称")},
        {QStringLiteral("数量"), QStringLiteral("数量")},
        {QStringLiteral("提供商姓名"), QStringLiteral("提供商姓名")},
        {QStringLiteral("提供商电话"), QStringLiteral("提供商电话")},
    },
};

namespace {

// Known headers get a set width in characters; any other header, empty ones included, gets 8.
double column_width(const QString& header) {
  static const QHash<QString, double> kWidths = {
      {QStringLiteral("流水编号"), 18}, {QStringLiteral("时间"), 20},       {QStringLiteral("名称"), 20},
      {QStringLiteral("提供商姓名"), 14}, {QStringLiteral("提供商电话"), 16}, {QStringLiteral("人员价格"), 10},
      {QStringLiteral("合计金额"), 10},
  };
  return kWidths.value(header, 8);
}

}  // namespace

std::optional<std::vector<int>> map_header(const ExportLayout& layout, const QStringList& header) {
  // A field whose header is absent fails the whole mapping, and indexOf takes a repeated header's
  // first cell. Fields A and B with header [B, X, A] give [1, -1, 0].
  std::vector<int> source(header.size(), -1);
  for (int f = 0; f < static_cast<int>(layout.fields.size()); ++f) {
    const int at = header.indexOf(layout.fields[f].header);
    if (at < 0) return std::nullopt;
    source[at] = f;
  }
  return source;
}

QByteArray make_export_workbook(const QStringList& header, const std::vector<QStringList>& rows) {
  excel::Workbook book;
  excel::Sheet& sheet = book.add_sheet(QStringLiteral("Sheet1"));
  for (int c = 0; c < header.size(); ++c) {
    // An empty header cell still gets a width, but no text cell.
    if (!header[c].isEmpty()) sheet.set_text(0, c, header[c]);
    sheet.set_column_width(c, column_width(header[c]));
  }
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].isEmpty()) sheet.set_text(static_cast<int>(r) + 1, c, rows[r][c]);
  return book.to_xls();
}

QByteArray make_export_template(const ExportLayout& layout) {
  QStringList header;
  for (const ExportField& f : layout.fields) header << f.header;
  // No data rows.
  return make_export_workbook(header, {});
}
