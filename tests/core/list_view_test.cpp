#include <QApplication>
#include <QImage>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <QTableView>

#include <gtest/gtest.h>

#include "core/kit/list_view.h"
#include "widget_helpers.h"

namespace {

// Pixels that differ between two pictures; pictures of different sizes differ everywhere.
int differing_pixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
  int differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += a.pixel(x, y) != b.pixel(x, y);
  return differing;
}

}  // namespace

TEST(ListView, ServesColumnColoursAndMarksAndKeepsModelRowsBehindASortProxy) {
  QTableView list;
  list_set_columns(&list, {"id", "金额", "状态"});
  list_set_rows(&list, {{"1", "9.00", "已结"}, {"2", "120.50", "未结"}, {"3", "3.00", "已结"}});
  TextRowsModel* model = list_model(&list);
  model->set_column_color(3, Qt::blue);
  model->set_marked_rows({2});

  const auto role = [&](int row, int column, int r) { return model->data(model->index(row - 1, column - 1), r); };
  EXPECT_EQ(role(1, 3, Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
  EXPECT_FALSE(role(3, 1, Qt::ForegroundRole).isValid());
  EXPECT_TRUE(role(2, 1, TextRowsModel::kRowMarkRole).toBool());
  EXPECT_FALSE(role(1, 1, TextRowsModel::kRowMarkRole).toBool());

  list_enable_sorting(&list);
  EXPECT_EQ(list_model(&list), model) << "the proxy sits between, the rows stay";
  list.sortByColumn(0, Qt::DescendingOrder);
  auto* proxy = qobject_cast<QSortFilterProxyModel*>(list.model());
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->index(0, 0).data().toString(), "3");
  list.setCurrentIndex(proxy->index(0, 1));
  EXPECT_EQ(list_current_row(&list), 3) << "the current row is the model's";
  EXPECT_EQ(list_cell(&list, list_current_row(&list), 2), "3.00");

  // New rows drop the old row marks.
  list_set_rows(&list, {{"4", "1.00", "已结"}, {"5", "2.00", "已结"}});
  EXPECT_FALSE(role(2, 1, TextRowsModel::kRowMarkRole).toBool());
}

TEST(ListView, RowsHeldFlatServeTheirCellsAndBecomeEditable) {
  QTableView list;
  list_set_columns(&list, {"名称", "数量", "链接"});
  db::TextTable table(4);  // one column more than shown
  for (const char* cell : {"可乐", "2", "x", "id1", "beer", "", "x", "id2"}) table.append(QString::fromUtf8(cell));
  list_set_table(&list, std::move(table));
  TextRowsModel* model = list_model(&list);
  model->set_column_text(3, "详情");
  ASSERT_EQ(list_row_count(&list), 2);
  EXPECT_EQ(model->columnCount(), 3);
  EXPECT_EQ(list_cell(&list, 1, 1), "可乐");
  EXPECT_EQ(list_cell(&list, 2, 2), "");
  EXPECT_EQ(list_cell(&list, 2, 3), "详情");
  EXPECT_EQ(list_cell(&list, 2, 4), "id2");
  EXPECT_EQ(model->data(model->index(0, 0), Qt::DisplayRole).toString(), "可乐");

  // Writing a cell or adding a row keeps every other cell.
  list_set_cell(&list, 2, 2, "6");
  EXPECT_EQ(list_append_row(&list), 3);
  list_set_cell(&list, 3, 1, "茶");
  EXPECT_EQ(list_cell(&list, 1, 1), "可乐");
  EXPECT_EQ(list_cell(&list, 2, 2), "6");
  EXPECT_EQ(list_cell(&list, 2, 4), "id2");
  EXPECT_EQ(list_cell(&list, 3, 1), "茶");
  EXPECT_EQ(list_cell(&list, 3, 3), "详情");

  list_set_rows(&list, {{"a"}});
  EXPECT_EQ(list_row_count(&list), 1);
  EXPECT_EQ(list_cell(&list, 1, 1), "a");
}

// Rows shown selected are painted as the style paints selected rows, follow the rows behind a
// sort proxy, stay through clicks, and end with the rows.
TEST(ListView, RowsShownSelectedArePaintedSelectedAndOutliveClicks) {
  QTableView list;
  list_set_columns(&list, QStringList{"id", "桌号"});
  list_set_rows(&list, {{"1", "A01"}, {"2", "A02"}, {"3", "A03"}, {"4", "A04"}});
  list.setSelectionMode(QAbstractItemView::NoSelection);
  list_show_rows_selected(&list, {2, 4, 9});
  list.resize(300, 200);
  list.show();
  QApplication::processEvents();

  // A pixel of a cell away from its text and the focus frame: near the right end of the second column.
  const auto pixel = [&](int row) {
    const QImage shown = list.viewport()->grab().toImage();
    return shown.pixelColor(list.columnViewportPosition(1) + list.columnWidth(1) - 6,
                             list.rowViewportPosition(row - 1) + list.rowHeight(row - 1) / 2);
  };
  const QColor highlight = list.palette().color(QPalette::Inactive, QPalette::Highlight);
  const QColor active_highlight = list.palette().color(QPalette::Active, QPalette::Highlight);
  // The style may shade a focused selection a step lighter or darker.
  const auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
  };
  const auto painted_selected = [&](int row) { return near(pixel(row), highlight) || near(pixel(row), active_highlight); };
  for (int row = 1; row <= 4; ++row) {
    EXPECT_EQ(list_row_shown_selected(&list, row), row % 2 == 0) << "row " << row;
    EXPECT_EQ(painted_selected(row), row % 2 == 0) << "row " << row;
  }
  EXPECT_FALSE(list_row_shown_selected(&list, 9)) << "a row beyond the list is no mark";

  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(0, 1)).center());
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(1, 1)).center());
  QApplication::processEvents();
  EXPECT_FALSE(painted_selected(1));
  EXPECT_TRUE(painted_selected(2));

  list_enable_sorting(&list);
  list.sortByColumn(0, Qt::DescendingOrder);  // rows 4 3 2 1 on the screen
  QApplication::processEvents();
  EXPECT_TRUE(painted_selected(1));
  EXPECT_FALSE(painted_selected(2));

  list_set_rows(&list, {{"5", "B01"}, {"6", "B02"}});
  QApplication::processEvents();
  EXPECT_FALSE(list_row_shown_selected(&list, 2));
  EXPECT_FALSE(painted_selected(2));
}

// Row numbers and values are measured once per shape: the row header and the columns come out as
// wide as a plain header and plain measuring make them, for numbers of every length.
TEST(ListView, MeasuringByShapeGivesThePlainWidths) {
  std::vector<QStringList> rows;
  for (int r = 1; r <= 1200; ++r) rows.push_back({QString::number(r * 7919 % 100000), QString("商品%1").arg(r)});
  QTableView list;
  list_set_columns(&list, {{"编号", 10}, {"名称", 10}});
  list_set_rows(&list, rows);
  QTableView plain;
  TextRowsModel model;
  model.set_headers({"编号", "名称"});
  model.set_rows(rows);
  plain.setModel(&model);
  EXPECT_EQ(list.verticalHeader()->sizeHint(), plain.verticalHeader()->sizeHint());
  // Each column as wide as its title, or as its widest value of the first 200 rows (the rows the
  // list measures) measured plainly, with the margin the list gives a value without digits.
  const QFontMetrics metrics = list.fontMetrics();
  const QString plain_text = "汉字汉字汉字汉字汉字汉字";
  QTableView margin_list;
  list_set_columns(&margin_list, {{"编号", 10}});
  list_set_rows(&margin_list, {{plain_text}});
  const int margin = list_column_width(&margin_list, 1) - metrics.horizontalAdvance(plain_text);
  for (int column = 1; column <= 2; ++column) {
    int widest = list.horizontalHeader()->sectionSizeHint(column - 1);
    for (int r = 0; r < 200; ++r)
      widest = std::max(widest, metrics.horizontalAdvance(rows[static_cast<size_t>(r)][column - 1]) + margin);
    EXPECT_EQ(list_column_width(&list, column), widest) << "column " << column;
  }
}

// The kit paints plain cells and copies header sections itself: every cell and title must come out
// as the style paints them, whatever the text, its alignment and colour, and whether it fits, is
// selected or is the current one.
TEST(ListView, CellsArePaintedAsTheStylePaintsThem) {
  QTableView list;
  list_set_columns(&list, {{"编号", 40}, {"名称", 60}, {"金额", 60}, {"备注", 50}});
  list_set_rows(&list, {{"1", "可乐", "9.00", "左"},
                        {"22", "Spicy 锅底 beef", "120.50", ""},
                        {"333", "一个很长很长很长很长的商品名称", "3.00", "居中"},
                        {"4444", "ygjpq", "-17.25", "x y"},
                        {"5", "尾 ", "0.00", "a\tb"},
                        {"6", "两行\n文字", "1.00", "!"}});
  TextRowsModel* model = list_model(&list);
  model->set_column_color(1, QColor(0, 0, 255));
  QTableView plain;  // the same rows through the style's own cell painter
  plain.setModel(model);
  plain.setSelectionBehavior(list.selectionBehavior());
  for (QTableView* view : {&list, &plain}) {
    view->resize(420, 220);
    view->show();
  }
  for (int column = 0; column < 4; ++column) plain.setColumnWidth(column, list.columnWidth(column));
  plain.verticalHeader()->setFixedWidth(list.verticalHeader()->width());
  plain.verticalHeader()->setDefaultSectionSize(list.verticalHeader()->defaultSectionSize());
  QApplication::processEvents();

  // A marked row is no selected row to the row header: with marks, the cells alone are compared.
  bool marked = false;
  const auto same_pictures = [&](const char* what) {
    QApplication::processEvents();
    const QImage mine = marked ? list.viewport()->grab().toImage() : list.grab().toImage();
    const QImage theirs = marked ? plain.viewport()->grab().toImage() : plain.grab().toImage();
    EXPECT_EQ(differing_pixels(mine, theirs), 0) << what;
  };
  same_pictures("plain");
  list.viewport()->update();
  plain.viewport()->update();
  for (QHeaderView* header : {list.horizontalHeader(), list.verticalHeader(), plain.horizontalHeader(), plain.verticalHeader()})
    header->viewport()->update();
  same_pictures("painted again");
  for (QTableView* view : {&list, &plain}) {
    view->selectRow(1);
    view->setCurrentIndex(model->index(2, 1));
  }
  same_pictures("a selected row and a current cell");
  list.setEnabled(false);
  plain.setEnabled(false);
  same_pictures("a disabled list");
  list.setEnabled(true);
  plain.setEnabled(true);
  marked = true;
  list_show_rows_selected(&list, {5});
  for (int column = 0; column < 4; ++column) plain.selectionModel()->select(model->index(4, column), QItemSelectionModel::Select);
  same_pictures("a marked row");
}

// A list that grows all day widens its row numbers and narrows its columns: its headers keep a
// picture for each section they show, not one for every size a section ever had, and the same
// rows painted again reuse what is kept.
TEST(ListView, HeaderPicturesStayWithTheSectionsShown) {
  QTableView list;
  list_set_columns(&list, {{"流水", 60}, {"收入", 50}, {"时间", 70}});
  list.resize(300, 200);
  list.show();
  const auto paint_twice = [&] {
    QApplication::processEvents();
    list.grab();
    list.grab();
  };
  std::vector<QStringList> rows;
  for (int n = 1; n <= 120; ++n) {
    rows.push_back({QString::number(20261213000000LL + n), "1.00", "12:00"});
    list_set_rows(&list, rows);
    paint_twice();
  }
  const QHeaderView* numbers = list.verticalHeader();
  int rows_shown = 0;
  for (int row = 0; row < numbers->count(); ++row)
    rows_shown += numbers->sectionViewportPosition(row) < numbers->viewport()->height() &&
                  numbers->sectionViewportPosition(row) + numbers->sectionSize(row) > 0;
  ASSERT_GT(rows_shown, 0);
  const int kept = header_pictures_kept(&list);
  EXPECT_GT(kept, 0);
  EXPECT_LE(kept, 3 + rows_shown);
  paint_twice();
  EXPECT_EQ(header_pictures_kept(&list), kept);
  list_clear(&list);
  paint_twice();
  EXPECT_LE(header_pictures_kept(&list), 3) << "the rows gone, their numbers' pictures are gone";
}

// Set again, the same rows leave the list as new rows do: nothing selected, no current row, each
// column as wide as its values need, though a value was narrowed meanwhile.
TEST(ListView, TheSameRowsSetAgainLeaveTheListAsNewRowsDo) {
  const std::vector<QStringList> rows = {{"1", "可乐"}, {"2", "雪碧"}, {"3", "果汁"}};
  QTableView list;
  list_set_columns(&list, {{"编号", 10}, {"名称", 10}});
  list_set_rows(&list, rows);
  list.show();
  list.selectRow(1);
  list.setCurrentIndex(list.model()->index(2, 1));
  const int name_width = list_column_width(&list, 2);
  list_set_cell(&list, 1, 2, "一个很长的商品名称");
  ASSERT_GT(list_column_width(&list, 2), name_width);
  list_set_cell(&list, 1, 2, "可乐");
  ASSERT_GT(list_column_width(&list, 2), name_width) << "a narrowed value keeps its width until measured";

  list_set_rows(&list, rows);
  EXPECT_FALSE(list.selectionModel()->hasSelection());
  EXPECT_FALSE(list.currentIndex().isValid());
  EXPECT_EQ(list_current_row(&list), 0);
  EXPECT_EQ(list_column_width(&list, 2), name_width);
  EXPECT_EQ(list_cell(&list, 3, 2), "果汁");

  list_set_rows(&list, {{"1", "可乐"}, {"2", "雪碧"}});
  EXPECT_EQ(list_row_count(&list), 2) << "other rows are set";
}

// A list fills its own background, so that painting it does not paint the group boxes and pages
// beneath it first: nothing of what lies beneath may show through, over a picture, in a titled
// group box, with both scroll bars and their corner, with or without a frame.
TEST(ListView, AListPaintedOverItsOwnBackgroundLooksAsOverWhatLiesBeneath) {
  QWidget window;
  window.resize(360, 260);
  QGroupBox group("兑换记录", &window);
  group.setGeometry(8, 8, 340, 240);
  QTableView list(&group);
  list.setGeometry(10, 30, 300, 180);
  std::vector<QStringList> rows;
  for (int r = 1; r <= 40; ++r) rows.push_back({QString::number(r), QString("一条很长很长很长很长的毛巾名称%1").arg(r), "10", "2024-05-01 10:00:00"});
  list_set_columns(&list, {{"id", 0}, {"商品名称", 120}, {"消费积分", 80}, {"详细时间", 160}});
  list_set_rows(&list, rows);
  ASSERT_TRUE(list.autoFillBackground());
  // A picture under the list, as a skin paints its window.
  class Picture : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        QPainter p(static_cast<QWidget*>(watched));
        p.fillRect(static_cast<QWidget*>(watched)->rect(), QBrush(Qt::darkGreen, Qt::DiagCrossPattern));
      }
      return false;
    }
  } picture;
  window.installEventFilter(&picture);
  window.show();
  QApplication::processEvents();
  ASSERT_TRUE(list.verticalScrollBar()->isVisible());
  ASSERT_TRUE(list.horizontalScrollBar()->isVisible()) << "the scroll bars' corner is in the picture";

  const auto same_as_beneath = [&](const char* what) {
    list.setAutoFillBackground(true);
    const QImage filled = window.grab().toImage();
    list.setAutoFillBackground(false);
    const QImage beneath = window.grab().toImage();
    list.setAutoFillBackground(true);
    EXPECT_EQ(differing_pixels(filled, beneath), 0) << what;
  };
  same_as_beneath("framed");
  list.setFrameShape(QFrame::NoFrame);
  same_as_beneath("without a frame");
}
