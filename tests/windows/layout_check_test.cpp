// Every window and every page of the main window, opened at its size with the values a shop
// really shows (a 14-digit serial, an 11-digit phone, a long Chinese name): no visible control
// may lie outside its parent or the 1024×768 screen, no two visible controls of one parent may
// cover each other, no text of a label or button may be cut, and no list may cut a column's title
// or value. LAYOUT_SHOTS=folder keeps a picture of each case there.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include "backoffice/settings/settings_window.h"
#include "core/kit/caption_row.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_window.h"
#include "windows/every_window.h"

namespace {

const QRect kScreen(0, 0, 1024, 768);

QString name_of(const QWidget* w) {
  return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

QString path_of(const QWidget* w, const QWidget* top) {
  QStringList names;
  for (const QWidget* p = w; p && p != top; p = p->parentWidget()) names.prepend(name_of(p));
  return names.join('/');
}

// The controls a form places: named ones, outside the inner parts of Qt's compound controls.
bool placed_control(const QWidget* w, const QWidget* top) {
  if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) return false;
  for (const QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractButton*>(p) ||
        (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)))
      return false;
  return true;
}

// A control inside a scroll area's viewport moves with the scrolling: only the scrolled widget
// itself may be larger than its parent.
bool scrolled_content(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent && parent->objectName() == "qt_scrollarea_viewport";
}

int cell_text_width(const QTableView* list, const QString& text) {
  const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
  return list->fontMetrics().horizontalAdvance(text) + 2 * margin + (list->showGrid() ? 1 : 0);
}

// A label that names a box (its buddy) sits on the box's row just left of it, or just above it.
bool beside_or_above(const QRect& label, const QRect& box) {
  constexpr int kGap = 24;
  const bool left = label.right() < box.left() && box.left() - label.right() <= kGap &&
                    std::abs(label.center().y() - box.center().y()) <= box.height() / 2;
  const bool above = label.bottom() < box.top() && box.top() - label.bottom() <= kGap / 2 &&
                     label.left() >= box.left() - kGap / 2 && label.left() <= box.right();
  return left || above;
}

// A caption text spaced out with blanks for another font that names several boxes: two or more
// of its blank-separated words end with a colon ("老人：     成人：     儿童："). One name spaced
// out ("店    名：") is one caption.
bool several_captions(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("[ \\x{3000}]{2,}"));
  int captions = 0;
  for (const QString& word : text.trimmed().split(blanks, Qt::SkipEmptyParts))
    if (word.endsWith(QChar(0xFF1A)) || word.endsWith(':')) ++captions;
  return captions >= 2;
}

bool input_box(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w);
}

// The boxes in the row right below a label, under its width.
int boxes_below(const QWidget* label, const QWidget* top, const QList<QWidget*>& controls) {
  constexpr int kGap = 24;
  const QRect above(label->mapTo(top, QPoint(0, 0)), label->size());
  int boxes = 0;
  for (const QWidget* box : controls) {
    if (!input_box(box)) continue;
    const QRect r(box->mapTo(top, QPoint(0, 0)), box->size());
    if (r.top() > above.bottom() && r.top() - above.bottom() <= kGap && r.left() >= above.left() - kGap / 2 &&
        r.left() <= above.right())
      ++boxes;
  }
  return boxes;
}

// What the eye would object to in this window as it is shown now.
QStringList layout_faults(QWidget* top) {
  QStringList faults;
  if (!kScreen.contains(QRect(QPoint(0, 0), top->size())))
    faults << QString("%1 is %2×%3, larger than the screen").arg(name_of(top)).arg(top->width()).arg(top->height());
  QList<QWidget*> controls;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (w->isVisible() && !w->isWindow() && placed_control(w, top)) controls << w;
  for (QWidget* w : controls) {
    const QWidget* parent = w->parentWidget();
    if (!scrolled_content(w) && !parent->rect().contains(w->geometry()))
      faults << QString("%1 lies outside its parent (%2 in %3×%4)")
                    .arg(path_of(w, top))
                    .arg(QString("%1,%2 %3×%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height()))
                    .arg(parent->width())
                    .arg(parent->height());
    const QRect on_top(w->mapTo(top, QPoint(0, 0)), w->size());
    if (!scrolled_content(w) && !kScreen.contains(on_top))
      faults << QString("%1 lies outside the screen").arg(path_of(w, top));
    for (QWidget* other : controls) {
      if (other <= w || other->parentWidget() != parent) continue;
      // A plain frame or an empty label behind controls it holds is the form's decoration.
      const auto behind = [](const QWidget* back, const QWidget* front) {
        const auto* label = qobject_cast<const QLabel*>(back);
        const bool decoration = QString(back->metaObject()->className()) == "QFrame" || (label && label->text().isEmpty());
        return decoration && back->geometry().contains(front->geometry());
      };
      if (behind(w, other) || behind(other, w)) continue;
      if (w->geometry().intersects(other->geometry()))
        faults << QString("%1 and %2 overlap").arg(path_of(w, top), name_of(other));
    }
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->verticalScrollBar()->isVisible())
      faults << QString("%1 scrolls: the window is too low for its page").arg(path_of(w, top));
    if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap() && !label->text().isEmpty() &&
                                               label->pixmap().isNull()) {
      const QSize needed = Qt::mightBeRichText(label->text()) ? label->sizeHint() - QSize(2 * label->margin(), 2 * label->margin())
                                                              : label->fontMetrics().size(0, label->text());
      if (needed.width() > label->contentsRect().width() || needed.height() > label->contentsRect().height())
        faults << QString("%1 cuts its text \"%2\"").arg(path_of(w, top), label->text().simplified());
    }
    // Folders are named as they are on this system.
    if (auto* label = qobject_cast<QLabel*>(w)) {
      static const QRegularExpression windows_path(QStringLiteral("[A-Za-z0-9_.]\\\\[A-Za-z0-9_]"));
      if (label->text().contains(windows_path))
        faults << QString("%1 names a folder with backslashes: \"%2\"").arg(path_of(w, top), label->text().simplified());
    }
    // The blanks that stood each caption over its box in another font put them over other boxes
    // in this one: only the caption kit draws each word over its own box.
    if (auto* label = qobject_cast<QLabel*>(w); label && several_captions(label->text()) &&
                                               !caption_words_aligned(label) && boxes_below(label, top, controls) >= 2)
      faults << QString("%1 \"%2\" spaces several captions with blanks over %3 boxes")
                    .arg(path_of(w, top), label->text().simplified())
                    .arg(boxes_below(label, top, controls));
    if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy() && label->buddy()->isVisible()) {
      const QWidget* box = label->buddy();
      const QRect label_rect(w->mapTo(top, QPoint(0, 0)), w->size());
      const QRect text_rect(label_rect.topLeft(), QSize(std::min(label_rect.width(), label->sizeHint().width()), label_rect.height()));
      const QRect box_rect(box->mapTo(top, QPoint(0, 0)), box->size());
      // The text, not the room the layout gives the label, must stand by the box.
      const QRect shown = label->alignment() & Qt::AlignRight ? label_rect : text_rect;
      if (!beside_or_above(shown, box_rect))
        faults << QString("%1 \"%2\" stands away from its box %3").arg(path_of(w, top), label->text().simplified(), name_of(box));
    }
    if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty()) {
      if (button->fontMetrics().horizontalAdvance(button->text()) + 4 > button->width())
        faults << QString("%1 cuts its text \"%2\"").arg(path_of(w, top), button->text());
    }
    if (auto* list = qobject_cast<QTableView*>(w)) {
      QAbstractItemModel* model = list->model();
      if (!model) continue;
      // Only a list with room for every title and value must show them whole.
      int needed = 0;
      for (int column = 0; column < model->columnCount(); ++column) {
        if (list->isColumnHidden(column) || list->columnWidth(column) == 0) continue;
        int width = list->horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < std::min(model->rowCount(), 200); ++row)
          width = std::max(width, cell_text_width(list, model->index(row, column).data().toString()));
        needed += width;
      }
      if (needed > list->viewport()->width()) continue;
      for (int column = 0; column < model->columnCount(); ++column) {
        const int width = list->columnWidth(column);
        if (list->isColumnHidden(column) || width == 0) continue;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        if (list->horizontalHeader()->isVisible() && list->horizontalHeader()->sectionSizeHint(column) > width)
          faults << QString("%1 cuts the title \"%2\" (%3 wide)").arg(path_of(w, top), title).arg(width);
        for (int row = 0; row < std::min(model->rowCount(), 200); ++row) {
          const QString text = model->index(row, column).data().toString();
          if (cell_text_width(list, text) > width) {
            faults << QString("%1 cuts \"%2\" in column \"%3\" (%4 wide)").arg(path_of(w, top), text, title).arg(width);
            break;
          }
        }
      }
    }
  }
  return faults;
}

void keep_picture(QWidget* top, const QString& name) {
  const QString folder = qEnvironmentVariable("LAYOUT_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  top->grab().save(folder + "/" + QString(name).replace(' ', '_') + ".png");
}

// Settings boxes and the label that names each.
const std::pair<const char*, const char*> kNamedBoxes[] = {
    {"设置_店名编辑框", "店    名："},     {"设置_电话编辑框", "联系电话："},
    {"设置_qq编辑框", "邮    箱："},       {"设置_限时编辑框", "设置限时："},
    {"设置_押金编辑框", "押    金："},     {"设置_餐具编辑框", "餐    具："},
    {"设置_锅底编辑框", "锅底金额："},     {"设置_积分编辑框", "每 积 分："},
    {"打印_页数编辑框", "打印小票张数："}, {"打印_二消页数编辑框", "打印小票张数："},
    {"打印_清台页数编辑框", "打印小票张数："}, {"不希望编辑框", "不希望出现的大奖："},
    {"计数编辑框", "超过n次后会出现一次大奖："}, {"希望编辑框", "希望出现的大奖："},
    {"设置_数据库表名组合框", "请选择要删除的库："}, {"设置_开始日期", "开始日期："},
    {"设置_结束日期", "结束日期："},
};

class LayoutCheckTest : public EveryWindowTest {
 protected:
  static void check(QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    keep_picture(window, name);
    const QStringList faults = layout_faults(window);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
  }
};

TEST_F(LayoutCheckTest, EveryWindowFitsTheScreenAndShowsItsTexts) {
  for (const WindowCase& c : every_window()) {
    std::unique_ptr<QWidget> window = c.open();
    check(window.get(), c.name);
    window->close();
  }
}

TEST_F(LayoutCheckTest, EverySettingsPageFitsTheScreenAndShowsItsTexts) {
  ASSERT_TRUE(terminal->run("insert into 锅底 (锅底,价格) values (?,'38.00')", {kLongName}));
  SettingsWindow window("xtsz");
  window.show();
  auto* nav = window.findChild<QToolBar*>("导航_工具条");
  ASSERT_NE(nav, nullptr);
  ASSERT_EQ(toolbar_button_count(nav), SettingsWindow::kPageCount);
  size_t named_boxes_seen = 0;
  for (int page = 1; page <= toolbar_button_count(nav); ++page) {
    window.show_settings_page(page);
    const QString name = "SettingsWindow " + toolbar_button(nav, page)->text();
    auto* panel = window.findChild<QWidget*>("分组" + QString::number(page));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible()) << name.toStdString();
    check(&window, name);
    // The boxes of the page that a label names have that label as their own (checked above).
    for (const auto& [box, text] : kNamedBoxes) {
      auto* named = panel->findChild<QWidget*>(box);
      if (!named) continue;
      ++named_boxes_seen;
      QStringList labels;
      for (const QLabel* label : window.findChildren<QLabel*>())
        if (label->buddy() == named) labels << label->text();
      EXPECT_EQ(labels, QStringList{text}) << name.toStdString() << ": " << box;
    }
  }
  // Each box stands on one page: a renamed one must not drop out of the check unseen.
  EXPECT_EQ(named_boxes_seen, std::size(kNamedBoxes));
}

TEST_F(LayoutCheckTest, EveryMainPageFitsAndGrowsWithTheWindow) {
  for (const QSize size : {QSize(1024, 678), QSize(1024, 768), QSize(800, 600)}) {
    MainWindow window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.clock()->stop();
    window.resize(size);
    window.show();
    // The card reader's start reports on the status line a moment later.
    auto* reader_label = window.findChild<QLabel*>("读卡标签");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader_label->text() != "读卡器加载中...."; }, 5000));
    for (const MainPage page : kToolbarPages) {
      window.open_page(page);
      const QString name =
          QString("MainWindow %1x%2 page %3").arg(size.width()).arg(size.height()).arg(page_value(page));
      check(&window, name);
      // The page takes the room the window has: no empty band below it.
      QWidget* frame = window.findChild<QWidget*>("底框");
      const int below = window.height() - frame->mapTo(&window, QPoint(0, frame->height())).y();
      EXPECT_LT(below, 40) << name.toStdString() << ": " << below << " pixels below the pages";
    }
    window.close();
  }
}

}  // namespace
