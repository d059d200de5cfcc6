#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

class QTableView;

// Rows of texts behind a list with columns. A QTableView over this model fills a hundred
// thousand rows quickly, which the bill and goods lists need.
class TextRowsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void setHeaders(const QStringList& headers);
  void setRows(std::vector<QStringList> rows);
  void clear();
  int appendRow();
  void setCell(int row, int column, const QString& text);
  QString cell(int row, int column) const;
  const QStringList& headers() const { return headers_; }

 private:
  QStringList headers_;
  std::vector<QStringList> rows_;
};

// Lists with columns as callers count them: rows and columns from 1.
TextRowsModel* list_model(QTableView* list);
void list_set_columns(QTableView* list, const QStringList& headers);
void list_clear(QTableView* list);
int list_append_row(QTableView* list);
void list_set_cell(QTableView* list, int row, int column, const QString& text);
QString list_cell(QTableView* list, int row, int column);
int list_row_count(QTableView* list);
void list_set_rows(QTableView* list, std::vector<QStringList> rows);
