#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/database/db.h"

// The workbook exports: bills of a date range into zd/, goods with low stock into kc/. Each
// reads the header row of its template under skin/, runs its query and writes a workbook named
// by today's date, replacing the day's earlier one only once it is complete. No widgets.

// Below which folder the exports read skin/ and write zd/ and kc/, and the date naming the file.
struct ExportPlace {
  QString folder;
  QDate today;
};
// The current folder and today, each read once.
ExportPlace current_export_place();

enum class ExportStatus {
  Written,             // every row is in the workbook
  RowsMissing,         // a workbook was written, but not every row fits or the template lacks a column
  TemplateUnreadable,  // nothing written
  QueryFailed,         // nothing written: the day's earlier workbook stays
  WriteFailed,         // nothing written
};

struct ExportResult {
  ExportStatus status = ExportStatus::WriteFailed;
  QString path;     // the workbook written (also for RowsMissing), else empty
  int rows = 0;     // data rows in the workbook
  QString message;  // what the user is told when status is not Written
  bool system_box = false;  // the message goes in the system's box titled kExportBoxTitle
  QString detail;           // the underlying error, for the log
  bool ok() const { return status == ExportStatus::Written; }
};

inline const QString kExportBoxTitle = QStringLiteral("信息：");
inline const QString kExportOpenFailed = QStringLiteral("数据库连接失败！");
inline const QString kExportRowsFailed = QStringLiteral("导出数据失败！");
inline const QString kExportDone =
    QStringLiteral("恭喜您，导出成功！文件保存到安装目录的【 zd 】文件夹\r\n文件日期命名");

// Bills whose 时间 lies between start and end (texts compared as they stand; a start after the
// end finds nothing and still succeeds).
ExportResult export_bills_to_xls(db::Connection& conn, const QString& start, const QString& end,
                                 const ExportPlace& place);
// The report mail's bills: today as start and end.
ExportResult export_todays_bills_xls(db::Connection& conn, const ExportPlace& place);
// Goods with fewer than 10 in stock.
ExportResult export_low_stock_xls(db::Connection& conn, const ExportPlace& place);

// A workbook of zd/ as the bills page lists it: its name up to ".xls", and its full path, which
// a click opens (never a path rebuilt from the caption).
struct ExportedWorkbook {
  QString caption;
  QString path;
};
// Files of folder/zd whose names end in ".xls" in any case, by name; empty without the folder.
std::vector<ExportedWorkbook> list_exported_workbooks(const QString& folder);
