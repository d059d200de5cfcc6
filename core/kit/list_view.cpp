#include "kit/list_view.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

int TextRowsModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return flat_ ? table_.rows() : static_cast<int>(rows_.size());
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return cell(index.row() + 1, index.column() + 1);
    case Qt::TextAlignmentRole: {
      auto it = alignments_.constFind(index.column());
      return it == alignments_.constEnd() ? QVariant() : QVariant(int(it.value()));
    }
    case Qt::ForegroundRole: {
      if (auto it = row_colors_.constFind(index.row()); it != row_colors_.constEnd()) return it.value();
      if (auto it = column_colors_.constFind(index.column()); it != column_colors_.constEnd()) return it.value();
      return {};
    }
    default:
      return {};
  }
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QVariant();
  return section + 1;
}

void TextRowsModel::set_headers(const QStringList& headers) {
  beginResetModel();
  headers_ = headers;
  endResetModel();
}

void TextRowsModel::set_rows(std::vector<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  table_ = db::TextTable();
  flat_ = false;
  row_colors_.clear();
  endResetModel();
}

void TextRowsModel::set_table(db::TextTable table) {
  beginResetModel();
  std::vector<QStringList>().swap(rows_);
  table_ = std::move(table);
  flat_ = true;
  row_colors_.clear();
  endResetModel();
}

void TextRowsModel::set_column_text(int column, const QString& text) {
  if (column < 1) return;
  if (text.isEmpty()) column_texts_.remove(column - 1);
  else column_texts_.insert(column - 1, text);
  if (rowCount() > 0) emit dataChanged(index(0, column - 1), index(rowCount() - 1, column - 1));
}

// Single cells are written only into short lists: held flat, the rows become rows of texts first.
void TextRowsModel::make_editable() {
  if (!flat_) return;
  std::vector<QStringList> rows(static_cast<size_t>(table_.rows()));
  for (int r = 0; r < table_.rows(); ++r)
    for (int c = 0; c < table_.columns(); ++c) rows[static_cast<size_t>(r)] << table_.cell(r, c);
  rows_ = std::move(rows);
  table_ = db::TextTable();
  flat_ = false;
}

void TextRowsModel::clear() { set_rows({}); }

int TextRowsModel::append_row() {
  make_editable();
  const int n = static_cast<int>(rows_.size());
  beginInsertRows({}, n, n);
  rows_.emplace_back();
  endInsertRows();
  return n + 1;
}

void TextRowsModel::set_cell(int row, int column, const QString& text) {
  make_editable();
  if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1) return;
  QStringList& r = rows_[static_cast<size_t>(row - 1)];
  while (r.size() < column) r.append(QString());
  r[column - 1] = text;
  const QModelIndex i = index(row - 1, column - 1);
  emit dataChanged(i, i);
}

QString TextRowsModel::cell(int row, int column) const {
  if (row < 1 || row > rowCount() || column < 1) return {};
  if (auto it = column_texts_.constFind(column - 1); it != column_texts_.constEnd()) return it.value();
  if (flat_) return table_.cell(row - 1, column - 1);
  const QStringList& r = rows_[static_cast<size_t>(row - 1)];
  return column <= r.size() ? r[column - 1] : QString();
}

void TextRowsModel::set_column_alignment(int column, Qt::Alignment alignment) {
  if (column < 1) return;
  alignments_.insert(column - 1, alignment);
  if (rowCount() > 0) emit dataChanged(index(0, column - 1), index(rowCount() - 1, column - 1));
}

void TextRowsModel::set_column_color(int column, const QColor& color) {
  if (column < 1) return;
  if (color.isValid()) column_colors_.insert(column - 1, color);
  else column_colors_.remove(column - 1);
  if (rowCount() > 0) emit dataChanged(index(0, column - 1), index(rowCount() - 1, column - 1));
}

void TextRowsModel::set_row_color(int row, const QColor& color) {
  if (row < 1 || row > rowCount()) return;
  if (color.isValid()) row_colors_.insert(row - 1, color);
  else row_colors_.remove(row - 1);
  if (columnCount() > 0) emit dataChanged(index(row - 1, 0), index(row - 1, columnCount() - 1));
}

TextRowsModel* list_model(QTableView* list) {
  QAbstractItemModel* current = list->model();
  if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(current)) current = proxy->sourceModel();
  if (auto* m = qobject_cast<TextRowsModel*>(current)) return m;
  auto* m = new TextRowsModel(list);
  list->setModel(m);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->setDefaultSectionSize(22);
  return m;
}

void list_enable_sorting(QTableView* list) {
  TextRowsModel* m = list_model(list);
  if (qobject_cast<QSortFilterProxyModel*>(list->model())) return;
  auto* proxy = new QSortFilterProxyModel(list);
  proxy->setSourceModel(m);
  list->setModel(proxy);
  list->setSortingEnabled(true);
}

void list_set_columns(QTableView* list, const QStringList& headers) { list_model(list)->set_headers(headers); }
void list_clear(QTableView* list) { list_model(list)->clear(); }
int list_append_row(QTableView* list) { return list_model(list)->append_row(); }
void list_set_cell(QTableView* list, int row, int column, const QString& text) {
  list_model(list)->set_cell(row, column, text);
}
QString list_cell(QTableView* list, int row, int column) { return list_model(list)->cell(row, column); }
int list_row_count(QTableView* list) { return list_model(list)->rowCount(); }
void list_set_rows(QTableView* list, std::vector<QStringList> rows) { list_model(list)->set_rows(std::move(rows)); }
void list_set_table(QTableView* list, db::TextTable table) { list_model(list)->set_table(std::move(table)); }

int list_current_row(QTableView* list) {
  QModelIndex current = list->currentIndex();
  if (!current.isValid()) return 0;
  if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(list->model())) current = proxy->mapToSource(current);
  return current.row() + 1;
}

int fill_list_from_query(db::Connection* conn, const QString& sql, const QStringList& field_names,
                         QTableView* list, const db::Values& values) {
  std::optional<db::TextTable> rows;
  if (conn) rows = conn->query_table(sql, values, field_names);
  if (!rows) {
    list_clear(list);
    return 0;
  }
  const int n = rows->rows();
  list_set_table(list, std::move(*rows));
  return n;
}

void list_add_columns(QTableView* list, const QStringList& captions) {
  list_set_columns(list, captions);
  for (int i = 1; i <= captions.size(); ++i) list_set_column_width(list, i, i == 1 ? 0 : 80);
}

void list_set_columns(QTableView* list, const std::vector<std::pair<QString, int>>& columns) {
  QStringList captions;
  for (const auto& column : columns) captions << column.first;
  list_set_columns(list, captions);
  for (size_t i = 0; i < columns.size(); ++i) list_set_column_width(list, static_cast<int>(i) + 1, columns[i].second);
}

void list_set_column_width(QTableView* list, int column, int width) {
  list_model(list);
  // A zero width must stay zero: the header would otherwise keep its minimum section size.
  list->horizontalHeader()->setMinimumSectionSize(0);
  list->setColumnWidth(column - 1, width);
}

int list_column_width(QTableView* list, int column) { return list->columnWidth(column - 1); }
