/*
 * Runs the workbook exports. Each reads its template's first row, queries the database for the
 * layout's columns, maps them to header positions and saves a workbook named by date under the
 * layout's folder. run_export returns an ExportResult whose status, message and detail show where
 * it stopped. QSaveFile makes sure a file is only replaced by a complete write.
 */
#include "backoffice/excel/xls_exports.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#include "backoffice/excel/biff8_workbook.h"
#include "backoffice/excel/xls_export_layout.h"
#include "backoffice/excel/xls_reader.h"
#include "helpers.h"

namespace {

QString workbook_path(const ExportLayout& layout, const ExportPlace& place) {
  // The name is folder/zd/yyyy-MM-dd.xls, so a second export on the same day replaces the first.
  return place.folder + "/" + layout.folder + "/" + place.today.toString(QStringLiteral("yyyy-MM-dd")) + ".xls";
}

ExportResult failed(ExportStatus status, const QString& detail) {
  ExportResult r;
  r.status = status;
  r.detail = detail;
  // Only a failed query gets the rows message; every other failure goes to the system box with the
  // open-failed message.
  r.system_box = status != ExportStatus::QueryFailed;
  r.message = r.system_box ? kExportOpenFailed : kExportRowsFailed;
  return r;
}

// Written to a temporary file and renamed into place, so a failed export never leaves half a
// workbook where the day's previous one was.
bool save_atomically(const QString& path, const QByteArray& bytes, QString* error) {
  QSaveFile file(path);
  // commit puts the file in place only after a full write; without it, the temporary file is
  // discarded.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    *error = path + ": " + file.errorString();
    return false;
  }
  return true;
}

ExportResult run_export(db::Connection& conn, const ExportLayout& layout, const QString& sql,
                        const db::Values& values, const ExportPlace& place) {
  QString error;
  const QString template_path = place.folder + "/" + kExportTemplateFolder + "/" + layout.template_name;
  // The template is read first, so a missing template fails before any query runs.
  const std::optional<QStringList> header = excel::read_header_row(template_path, &error);
  if (!header) return failed(ExportStatus::TemplateUnreadable, error);

  QStringList columns;
  for (const ExportField& f : layout.fields) columns << f.column;
  // Each record's texts come in layout order, so map_header's indexes into layout.fields also
  // index the record.
  const auto records = conn.query_texts(sql, values, columns);
  if (!records) return failed(ExportStatus::QueryFailed, conn.last_error());

  // Rows go in as long as each fits: a template without one of the columns takes none, a
  // range past the sheet's last row keeps the rows before it.
  const std::optional<std::vector<int>> source = map_header(layout, *header);
  std::vector<QStringList> rows;
  // Without a mapping no rows are added, but a workbook is still written with the template's
  // header.
  bool complete = source.has_value();
  if (!source) error = template_path + ": a column is missing in its first row";
  for (std::size_t i = 0; source && i < records->size(); ++i) {
    const QStringList& record = (*records)[i];
    // Stops at the first record beyond the sheet's 65535 data rows, or at one holding a text too
    // long for a cell; the rows before it are kept.
    if (static_cast<int>(rows.size()) == kMaxExportRows ||
        std::any_of(record.begin(), record.end(),
                    [](const QString& t) { return t.size() > excel::Sheet::kMaxTextLength; })) {
      complete = false;
      error = QStringLiteral("row %1 does not fit the sheet").arg(i + 1);
      break;
    }
    QStringList row;
    // Columns the layout does not know get an empty text.
    for (int from : *source) row << (from >= 0 ? record.at(from) : QString());
    rows.push_back(std::move(row));
  }

  const QString path = workbook_path(layout, place);
  // The folder is made first so the save into it can open.
  if (!QDir().mkpath(place.folder + "/" + layout.folder))
    return failed(ExportStatus::WriteFailed, "cannot make " + place.folder + "/" + layout.folder);
  if (!save_atomically(path, make_export_workbook(*header, rows), &error))
    return failed(ExportStatus::WriteFailed, error);

  ExportResult r;
  // A partial export still reports its path and row count, with the rows message and the reason in
  // detail.
  r.status = complete ? ExportStatus::Written : ExportStatus::RowsMissing;
  r.path = path;
  r.rows = static_cast<int>(rows.size());
  if (!complete) {
    r.message = kExportRowsFailed;
    r.detail = error;
  }
  return r;
}

}  // namespace

ExportPlace current_export_place() { return {get_current_directory(), QDate::currentDate()}; }

ExportResult export_bills_to_xls(db::Connection& conn, const QString& start, const QString& end,
                                 const ExportPlace& place) {
  return run_export(conn, kBillsExportLayout,
                    QStringLiteral("select * from `账单` where `id` > 0 and `时间` >= ? and `时间` <= ? order by `id`"),
                    {start, end}, place);
}

ExportResult export_todays_bills_xls(db::Connection& conn, const ExportPlace& place) {
  const QString today = place.today.toString(QStringLiteral("yyyy-MM-dd"));
  // Today's date text serves as both bounds.
  return export_bills_to_xls(conn, today, today, place);
}

ExportResult export_low_stock_xls(db::Connection& conn, const ExportPlace& place) {
  return run_export(conn, kLowStockExportLayout,
                    QStringLiteral("select * from `商品` where `数量` < 10 order by `id`"), {}, place);
}

std::vector<ExportedWorkbook> list_exported_workbooks(const QString& folder) {
  const QDir dir(folder + "/" + kBillsExportLayout.folder);
  std::vector<ExportedWorkbook> out;
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files, QDir::Name)) {
    const QString name = info.fileName();
    // The caption is the name before its first ".xls" in any case, so "x.XLS" becomes "x".
    if (!name.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive)) continue;
    out.push_back({name.left(name.indexOf(QStringLiteral(".xls"), 0, Qt::CaseInsensitive)), info.absoluteFilePath()});
  }
  return out;
}
