#include "core/kit/list_view.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStaticText>
#include <QStyledItemDelegate>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/kit/section_picture_header.h"
#include "core/kit/shape_sizes.h"
#include "core/kit/typed_child.h"

namespace {

// The given widths were laid out for a font whose digits are 6 and whose Chinese characters are
// 12 pixels wide.
constexpr double kGivenDigitsAndHanzi = 10 * 6 + 2 * 12;
const QString kMeasureText = QStringLiteral("0123456789汉字");
// Enough rows to see the values a list typically holds, few enough for a hundred thousand rows.
constexpr int kMeasuredRows = 200;


// Keeps the given widths of a list's columns and fits the shown widths to titles and values:
// every column at least as wide as its title and its values need, and the given widths scaled
// to this font as far as the list has room for them (beyond that the list scrolls).
class ColumnFitter : public QObject {
 public:
  ColumnFitter(QTableView* list, TextRowsModel* model) : QObject(list), list_(list), model_(model) {
    setObjectName("column_fitter");
    list->viewport()->installEventFilter(this);
    connect(model, &QAbstractItemModel::modelReset, this, [this] { refit(true); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
      if (from.row() >= kMeasuredRows || (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))) return;
      // A value made narrower keeps the width it needed: measured anew, the column could shrink.
      changed_since_measured_ = true;
      bool wider = false;
      for (int column = from.column(); column <= to.column(); ++column) {
        if (given_.value(column, -1) <= 0) continue;
        for (int row = from.row(); row <= to.row() && row < kMeasuredRows; ++row) {
          const int width = value_width(model_->cell_view(row + 1, column + 1));
          if (width > needed_.value(column)) needed_[column] = width, wider = true;
        }
      }
      if (wider) apply();
    });
  }

  // All the columns given at once are fitted once, not once per column.
  void set_given(const std::vector<std::pair<int, int>>& widths) {
    for (const auto& [column, width] : widths) {
      given_[column] = width;
      measure(column);
    }
    apply();
  }
  int given(int column) const { return given_.value(column, -1); }
  // The widths as the rows now held need them, as after the rows were set; measured again only
  // when a value changed since (or `measure_all`).
  void refit(bool measure_all) {
    if (measure_all || changed_since_measured_)
      for (auto it = given_.cbegin(); it != given_.cend(); ++it) measure(it.key());
    changed_since_measured_ = false;
    apply();
  }
  void set_yielding(int column) {
    yielding_ = column;
    apply();
  }

  int title_width(int column) const {
    QHeaderView* header = list_->horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.text = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    option.fontMetrics = header->fontMetrics();
    if (list_->isSortingEnabled()) option.sortIndicator = QStyleOptionHeader::SortDown;
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
  }

  int value_width(QStringView text) const {
    if (text.isEmpty()) return 0;
    // The view draws a cell's text inside its grid line and the style's text margins.
    const int margin = list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
    return text_advance(text) + 2 * margin + (list_->showGrid() ? 1 : 0) + 2;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // A viewport resized while hidden reports its room when it is shown.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) apply();
    return false;
  }

 private:
  int text_advance(QStringView text) const {
    const QFontMetrics metrics = list_->fontMetrics();
    return advances_.size(list_->font(), text, [&](const QString& shape) {
      return QSize(metrics.horizontalAdvance(shape), 0);
    }).width();
  }

  double scale() const {
    return std::max(1.0, list_->fontMetrics().horizontalAdvance(kMeasureText) / kGivenDigitsAndHanzi);
  }

  // What the column's title and its first rows' values need.
  void measure(int column) {
    if (given_.value(column, -1) <= 0) return;
    int width = title_width(column);
    const int rows = std::min(model_->rowCount(), kMeasuredRows);
    for (int row = 0; row < rows; ++row) width = std::max(width, value_width(model_->cell_view(row + 1, column + 1)));
    needed_[column] = width;
  }

  // The new widths can change the room (a scroll bar or the row header comes or goes): then the
  // columns are fitted once more to the room that results.
  void apply() {
    if (applying_) {
      room_changed_ = true;
      return;
    }
    for (int pass = 0; pass < 3; ++pass) {
      room_changed_ = false;
      fit_to_room();
      if (!room_changed_) break;
    }
  }

  void fit_to_room() {
    applying_ = true;
    // Only a list laid out on the screen knows its room; until then the given widths are scaled.
    int room = std::numeric_limits<int>::max();
    if (list_->isVisible()) {
      room = list_->viewport()->width();
      for (int column = 0; column < model_->columnCount(); ++column)
        if (given_.value(column, -1) < 0 && !list_->isColumnHidden(column)) room -= list_->columnWidth(column);
    }
    const auto width_at = [this](int column, double s) {
      return std::max(needed_.value(column), static_cast<int>(std::lround(given_.value(column) * s)));
    };
    const auto total_at = [&](double s) {
      int total = 0;
      for (auto it = given_.cbegin(); it != given_.cend(); ++it)
        if (it.value() > 0) total += width_at(it.key(), s);
      return total;
    };
    // Where even the titles and values do not fit, the yielding column gives up its surplus so
    // that the columns after it (a click target) stay in sight.
    const int overflow = total_at(0) - room;
    const int saved_need = needed_.value(yielding_);
    if (overflow > 0 && given_.value(yielding_, -1) > 0)
      needed_[yielding_] = std::max(title_width(yielding_), saved_need - overflow);
    double s = scale();
    if (total_at(s) > room) {
      double low = 0, high = s;
      for (int step = 0; step < 20; ++step) {
        const double middle = (low + high) / 2;
        (total_at(middle) <= room ? low : high) = middle;
      }
      s = low;
    }
    for (auto it = given_.cbegin(); it != given_.cend(); ++it)
      list_->setColumnWidth(it.key(), it.value() > 0 ? width_at(it.key(), s) : 0);
    if (given_.contains(yielding_)) needed_[yielding_] = saved_need;
    applying_ = false;
  }

  QTableView* list_;
  TextRowsModel* model_;
  QHash<int, int> given_;   // by 0-based column
  QHash<int, int> needed_;  // by 0-based column
  int yielding_ = -1;
  bool applying_ = false;
  bool room_changed_ = false;
  bool changed_since_measured_ = false;
  mutable ShapeSizes advances_;
};

ColumnFitter* fitter(QTableView* list) {
  list_model(list);
  return direct_child_of_type<ColumnFitter>(list);
}

}  // namespace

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
    case kRowMarkRole:
      return static_cast<size_t>(index.row()) < row_marks_.size() && row_marks_[static_cast<size_t>(index.row())];
    case Qt::ForegroundRole: {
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
  row_marks_.clear();
  endResetModel();
}

bool TextRowsModel::shows_rows(const std::vector<QStringList>& rows) const {
  return !flat_ && std::find(row_marks_.begin(), row_marks_.end(), true) == row_marks_.end() &&
         rows_ == rows;
}

void TextRowsModel::set_table(db::TextTable table) {
  beginResetModel();
  std::vector<QStringList>().swap(rows_);
  table_ = std::move(table);
  flat_ = true;
  row_marks_.clear();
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

QStringView TextRowsModel::cell_view(int row, int column) const {
  if (row < 1 || row > rowCount() || column < 1) return {};
  if (auto it = column_texts_.constFind(column - 1); it != column_texts_.constEnd()) return it.value();
  if (flat_) return table_.view(row - 1, column - 1);
  const QStringList& r = rows_[static_cast<size_t>(row - 1)];
  return column <= r.size() ? QStringView(r[column - 1]) : QStringView();
}

void TextRowsModel::set_column_color(int column, const QColor& color) {
  if (column < 1) return;
  if (color.isValid()) column_colors_.insert(column - 1, color);
  else column_colors_.remove(column - 1);
  if (rowCount() > 0) emit dataChanged(index(0, column - 1), index(rowCount() - 1, column - 1));
}

void TextRowsModel::set_marked_rows(const std::vector<int>& rows) {
  row_marks_.assign(static_cast<size_t>(rowCount()), false);
  for (int row : rows)
    if (row >= 1 && row <= rowCount()) row_marks_[static_cast<size_t>(row - 1)] = true;
  if (rowCount() > 0 && columnCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {kRowMarkRole});
}

bool TextRowsModel::row_marked(int row) const {
  return row >= 1 && static_cast<size_t>(row) <= row_marks_.size() && row_marks_[static_cast<size_t>(row - 1)];
}

namespace {

// The texts laid out once for the next paints of a list.
constexpr qsizetype kLaidOutTexts = 4096;

// Paints the cells of a list. A plain cell (a line of text that fits, not selected, no focus
// frame) is drawn as the style draws it, from its text laid out once: laying every text out anew
// and asking the style for each part of every cell was most of the cost of painting a filled
// list. Any other cell is the style's. A marked row's cells are painted as selected cells.
class TextCellDelegate : public QStyledItemDelegate {
 public:
  explicit TextCellDelegate(QObject* parent) : QStyledItemDelegate(parent) { setObjectName("text_cells"); }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!paint_plain(painter, option, index)) QStyledItemDelegate::paint(painter, option, index);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(TextRowsModel::kRowMarkRole).toBool()) option->state |= QStyle::State_Selected;
  }

 private:
  bool paint_plain(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) return false;
    if (option.direction != Qt::LeftToRight || !option.widget) return false;
    if (index.data(TextRowsModel::kRowMarkRole).toBool()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The style draws nothing else for a cell without a background, picture or check box.
    if (text.isEmpty()) return true;
    for (const QChar c : text)
      if (c == u'\n' || c == QChar::LineSeparator || c == u'\t') return false;
    if (text.back().isSpace()) return false;
    if (option.font != font_ || margin_ < 0) {
      font_ = option.font;
      laid_out_.clear();
      margin_ = option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    }
    auto it = laid_out_.find(text);
    if (it == laid_out_.end()) {
      if (laid_out_.size() >= kLaidOutTexts) laid_out_.clear();
      QStaticText laid(text);
      laid.setTextFormat(Qt::PlainText);
      laid.setPerformanceHint(QStaticText::AggressiveCaching);
      laid.prepare(QTransform(), font_);
      it = laid_out_.insert(text, laid);
    }
    const QStaticText& laid = it.value();
    const QRect box = option.rect.adjusted(margin_, 0, -margin_, 0);
    const QSizeF size = laid.size();
    if (size.width() > box.width()) return false;  // elided or wrapped: the style's
    const QVariant aligned = index.data(Qt::TextAlignmentRole);
    const Qt::Alignment alignment =
        aligned.isValid() ? Qt::Alignment(aligned.toInt()) : option.displayAlignment;
    // Placed as the style places its laid-out line: the line's box centred (or put at the top or
    // bottom) in whole pixels, the text within the line where its alignment puts it.
    const QRect line = QStyle::alignedRect(Qt::LeftToRight, alignment & Qt::AlignVertical_Mask, size.toSize(), box);
    qreal x = box.x();
    if (alignment & Qt::AlignRight) x += box.width() - size.width();
    else if (alignment & Qt::AlignHCenter) x += (box.width() - size.width()) / 2;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) group = QPalette::Inactive;
    const QColor colour = foreground.canConvert<QBrush>() && foreground.isValid() ? qvariant_cast<QBrush>(foreground).color()
                                                                                  : option.palette.color(group, QPalette::Text);
    painter->save();
    painter->setClipRect(option.rect);
    painter->setFont(font_);
    painter->setPen(colour);
    painter->drawStaticText(QPointF(x, line.top()), laid);
    painter->restore();
    return true;
  }

  mutable QFont font_;
  mutable int margin_ = -1;
  mutable QHash<QString, QStaticText> laid_out_;
};

}  // namespace

TextRowsModel* list_model(QTableView* list) {
  QAbstractItemModel* current = list->model();
  if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(current)) current = proxy->sourceModel();
  if (auto* m = qobject_cast<TextRowsModel*>(current)) return m;
  // The row header first: given the model after it, only this header is connected to the model.
  auto* numbers = new RowNumberHeader(list);
  numbers->setHidden(list->verticalHeader()->isHidden());
  list->setVerticalHeader(numbers);
  auto* titles = new SectionPictureHeader(Qt::Horizontal, list);
  titles->setHidden(list->horizontalHeader()->isHidden());
  list->setHorizontalHeader(titles);
  auto* m = new TextRowsModel(list);
  list->setModel(m);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->setDefaultSectionSize(22);
  list->setItemDelegate(new TextCellDelegate(list));
  // The list covers its whole rectangle; painted over its own background, it spares painting the
  // group boxes and the page beneath it (their framed, stretched pictures) whenever it is painted.
  list->setAutoFillBackground(true);
  new ColumnFitter(list, m);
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
void list_set_rows(QTableView* list, std::vector<QStringList> rows) {
  TextRowsModel* model = list_model(list);
  // The same rows again (a window filled anew at its next opening): the list is left as a reset
  // leaves it, nothing selected, no current row, the widths fitted, without laying out every row
  // of the view and its row header again.
  if (list->model() == model && model->shows_rows(rows)) {
    list->selectionModel()->reset();
    // The reset tells no view: rows shown selected must be painted again.
    list->viewport()->update();
    list->verticalHeader()->viewport()->update();
    fitter(list)->refit(false);
    return;
  }
  model->set_rows(std::move(rows));
}
void list_set_table(QTableView* list, db::TextTable table) { list_model(list)->set_table(std::move(table)); }

int list_current_row(QTableView* list) {
  QModelIndex current = list->currentIndex();
  if (!current.isValid()) return 0;
  if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(list->model())) current = proxy->mapToSource(current);
  return current.row() + 1;
}

int list_select_row_holding(QTableView* list, int column, const QString& text) {
  const int rows = list_row_count(list);
  for (int row = 1; row <= rows; ++row) {
    if (list_cell(list, row, column) != text) continue;
    QModelIndex index = list_model(list)->index(row - 1, 0);
    if (auto* proxy = qobject_cast<QSortFilterProxyModel*>(list->model())) index = proxy->mapFromSource(index);
    list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return row;
  }
  return 0;
}

void list_show_rows_selected(QTableView* list, const std::vector<int>& rows) {
  TextRowsModel* model = list_model(list);
  model->set_marked_rows(rows);
}

bool list_row_shown_selected(QTableView* list, int row) { return list_model(list)->row_marked(row); }

int fill_list(QTableView* list, std::optional<db::TextTable> rows) {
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
  // Fitted once for all the columns, not once per column.
  std::vector<std::pair<int, int>> widths;
  for (int i = 1; i <= captions.size(); ++i) widths.emplace_back(i, i == 1 ? 0 : 80);
  list_set_column_widths(list, widths);
}

void list_set_columns(QTableView* list, const std::vector<std::pair<QString, int>>& columns) {
  QStringList captions;
  std::vector<std::pair<int, int>> widths;
  for (const auto& column : columns) {
    captions << column.first;
    widths.emplace_back(static_cast<int>(captions.size()), column.second);
  }
  list_set_columns(list, captions);
  list_set_column_widths(list, widths);
}

void list_set_column_width(QTableView* list, int column, int width) { list_set_column_widths(list, {{column, width}}); }

void list_set_column_widths(QTableView* list, const std::vector<std::pair<int, int>>& widths) {
  ColumnFitter* f = fitter(list);
  // A zero width must stay zero: the header would otherwise keep its minimum section size.
  list->horizontalHeader()->setMinimumSectionSize(0);
  std::vector<std::pair<int, int>> from_zero;
  for (const auto& [column, width] : widths) from_zero.emplace_back(column - 1, width);
  f->set_given(from_zero);
}

int list_column_width(QTableView* list, int column) { return list->columnWidth(column - 1); }
int list_given_width(QTableView* list, int column) { return fitter(list)->given(column - 1); }
void list_set_yielding_column(QTableView* list, int column) { fitter(list)->set_yielding(column - 1); }
