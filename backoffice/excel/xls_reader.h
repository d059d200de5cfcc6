#pragma once
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace excel {

// A cell as read back: empty, text (UTF-8 decoded) or number.
using CellValue = std::variant<std::monostate, QString, double>;

struct SheetContents {
  QString name;
  std::vector<std::vector<CellValue>> rows;  // every row as wide as the sheet
};

// One sheet of an .xls file read with libfreexl; nullopt (and *error) when the file is missing
// or not a readable workbook, or has no such sheet.
std::optional<SheetContents> read_sheet(const QString& path, int sheet = 0, QString* error = nullptr);

// The texts of the first row of the first sheet (numbers as their plain text, empty cells empty).
std::optional<QStringList> read_header_row(const QString& path, QString* error = nullptr);

}  // namespace excel
