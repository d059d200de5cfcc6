#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The two workbook exports' shapes: which sheet column takes which database column, the
// template each starts from, and the workbook made from a header row and rows. No database.

struct ExportField {
  QString header;  // the sheet's column name in the template's first row
  QString column;  // the database column that fills it
};

struct ExportLayout {
  QString folder;         // below the export folder: "zd" or "kc"
  QString template_name;  // file name in skin/zhangdanmob_ksin
  std::vector<ExportField> fields;
};

extern const ExportLayout kBillsExportLayout;
extern const ExportLayout kLowStockExportLayout;

inline const QString kExportTemplateFolder = QStringLiteral("skin/zhangdanmob_ksin");

// Data rows one sheet holds under its header row.
constexpr int kMaxExportRows = 65535;

// Where each header cell's value comes from: the index into layout.fields, or -1 for a column
// the layout does not know (left empty). Nullopt when a field's header is missing.
std::optional<std::vector<int>> map_header(const ExportLayout& layout, const QStringList& header);

// A one-sheet workbook ("Sheet1"): the header row as given, then each row's texts (in header
// positions; empty texts leave the cell empty). Column widths follow the header names.
QByteArray make_export_workbook(const QStringList& header, const std::vector<QStringList>& rows);

// A template as shipped: the layout's headers alone.
QByteArray make_export_template(const ExportLayout& layout);
