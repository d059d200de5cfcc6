#include "kit/list_view.h"

#include <QHeaderView>
#include <QTableView>

int TextRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TextRowsModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return cell(index.row() + 1, index.column() + 1);
}

QVariant TextRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return section < headers_.size() ? headers_[section] : QVariant();
  return section + 1;
}

void TextRowsModel::setHeaders(const QStringList& headers) {
  beginResetModel();
  headers_ = headers;
  endResetModel();
}

void TextRowsModel::setRows(std::vector<QStringList> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void TextRowsModel::clear() { setRows({}); }

int TextRowsModel::appendRow() {
  const int n = static_cast<int>(rows_.size());
  beginInsertRows({}, n, n);
  rows_.emplace_back();
  endInsertRows();
  return n + 1;
}

void TextRowsModel::setCell(int row, int column, const QString& text) {
  if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1) return;
  QStringList& r = rows_[static_cast<size_t>(row - 1)];
  while (r.size() < column) r.append(QString());
  r[column - 1] = text;
  const QModelIndex i = index(row - 1, column - 1);
  emit dataChanged(i, i);
}

QString TextRowsModel::cell(int row, int column) const {
  if (row < 1 || row > static_cast<int>(rows_.size()) || column < 1) return {};
  const QStringList& r = rows_[static_cast<size_t>(row - 1)];
  return column <= r.size() ? r[column - 1] : QString();
}

TextRowsModel* list_model(QTableView* list) {
  if (auto* m = qobject_cast<TextRowsModel*>(list->model())) return m;
  auto* m = new TextRowsModel(list);
  list->setModel(m);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->setDefaultSectionSize(22);
  return m;
}

void list_set_columns(QTableView* list, const QStringList& headers) { list_model(list)->setHeaders(headers); }
void list_clear(QTableView* list) { list_model(list)->clear(); }
int list_append_row(QTableView* list) { return list_model(list)->appendRow(); }
void list_set_cell(QTableView* list, int row, int column, const QString& text) {
  list_model(list)->setCell(row, column, text);
}
QString list_cell(QTableView* list, int row, int column) { return list_model(list)->cell(row, column); }
int list_row_count(QTableView* list) { return list_model(list)->rowCount(); }
void list_set_rows(QTableView* list, std::vector<QStringList> rows) { list_model(list)->setRows(std::move(rows)); }
