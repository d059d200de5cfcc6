#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

#include "core/database/db.h"

class QTableView;

// Rows of texts behind a list with columns. A QTableView over this model fills a hundred
// thousand rows quickly, which the bill and goods lists need. Besides the texts it serves a
// column's alignment (money right-aligned) and colours per column or per row (a row mark).
class TextRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Rows and columns count from 1 here, as the program's callers count them.
  void set_headers(const QStringList& headers);
  void set_rows(std::vector<QStringList> rows);
  // True when the model shows exactly these rows, held as rows, with no row marked.
  bool shows_rows(const std::vector<QStringList>& rows) const;
  // Rows held flat (the long lists): columns beyond the headers are kept but not shown.
  void set_table(db::TextTable table);
  // Every row of the column reads this text (a column of links); an empty text ends that.
  void set_column_text(int column, const QString& text);
  void clear();
  int append_row();
  void set_cell(int row, int column, const QString& text);
  QString cell(int row, int column) const;
  // The same text without a copy: valid while the rows stay as they are.
  QStringView cell_view(int row, int column) const;
  const QStringList& headers() const { return headers_; }
  void set_column_color(int column, const QColor& color);
  // Marks kept with the rows (cleared with them), served in kRowMarkRole: rows from 1.
  static constexpr int kRowMarkRole = Qt::UserRole + 1;
  void set_marked_rows(const std::vector<int>& rows);
  bool row_marked(int row) const;

 private:
  void make_editable();
  QStringList headers_;
  std::vector<QStringList> rows_;
  db::TextTable table_;  // the rows while they are held flat
  bool flat_ = false;
  QHash<int, QString> column_texts_;  // by 0-based column
  QHash<int, QColor> column_colors_;
  std::vector<bool> row_marks_;    // by 0-based row; cleared with the rows
};

// Lists with columns as callers count them: rows and columns from 1. The list's model is a
// TextRowsModel, possibly behind a sort proxy (list_enable_sorting); rows are the model's.
TextRowsModel* list_model(QTableView* list);
void list_enable_sorting(QTableView* list);
void list_set_columns(QTableView* list, const QStringList& headers);
void list_clear(QTableView* list);
int list_append_row(QTableView* list);
void list_set_cell(QTableView* list, int row, int column, const QString& text);
QString list_cell(QTableView* list, int row, int column);
int list_row_count(QTableView* list);
void list_set_rows(QTableView* list, std::vector<QStringList> rows);
void list_set_table(QTableView* list, db::TextTable table);
// The model row (from 1) of the view's current row, 0 when none.
int list_current_row(QTableView* list);
// Makes the first row whose cell in `column` holds `text` the current and selected row, as a
// click would (a list filled anew keeps the row the user had chosen); its model row from 1, or 0
// when no row holds it.
int list_select_row_holding(QTableView* list, int column, const QString& text);
// The given rows (model rows from 1) are shown as selected rows until the rows change, whatever
// the user clicks; the view's selection is left alone. A selection of thousands of scattered rows
// would be searched range by range for every cell painted; a mark is read off its row.
void list_show_rows_selected(QTableView* list, const std::vector<int>& rows);
bool list_row_shown_selected(QTableView* list, int row);

// Fills the list with rows a store read; returns the number of rows. A failed read (nullopt)
// leaves the list empty and returns 0.
int fill_list(QTableView* list, std::optional<db::TextTable> rows);
// One column per caption, each 80 wide, except the first, which ends 0 wide: hidden, yet it
// still holds its values (a row's id).
void list_add_columns(QTableView* list, const QStringList& captions);
// Columns given as (caption, width) pairs.
void list_set_columns(QTableView* list, const std::vector<std::pair<QString, int>>& columns);
// The widths callers give are those of a smaller font: a column is shown that width times the
// font's scale as far as the list has room, and never narrower than its title and the values it
// holds (the first rows' values, measured whenever the rows change). A width of 0 hides it.
void list_set_column_width(QTableView* list, int column, int width);
// Several columns' widths at once (column from 1, width), fitted together.
void list_set_column_widths(QTableView* list, const std::vector<std::pair<int, int>>& widths);
// The width a column is shown with, and the width it was given.
int list_column_width(QTableView* list, int column);
int list_given_width(QTableView* list, int column);
// The column (a name) that is cut first when the list is too narrow for every title and value,
// so that the columns after it stay in sight without scrolling.
void list_set_yielding_column(QTableView* list, int column);
