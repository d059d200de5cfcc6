/*
 * Tests MainWindow's construction and its ongoing behaviour. This covers which page is shown and
 * how pages are built and loaded, the toolbar and list layout, skins that persist across a
 * restart, reloading settings and period prices, the per-second clock tick, the card reader's
 * startup and closing, the help balloon, and moving a list into a page form. The fixture pins the
 * program clock through `at`, so every time-dependent result is fixed. Skins are checked by
 * comparing the pixmap stored in a widget's "skin_picture" property with the PNG files in the run
 * folder.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QLabel>

#include <atomic>

#include "core/kit/list_view.h"
#include "core/kit/place_widget.h"
#include "core/kit/skin.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/login_window.h"
#include "core/shell/lottery_page.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/shell_state.h"
#include "core/state/card_reader_calls.h"
#include "core/state/program_clock.h"
#include "core/state/working_set_trim.h"
#include "ini_file.h"
#include "memory_card_reader.h"
#include "program_fixture.h"
#include "ui_LoginWindow.h"
#include "ui_LotteryPage.h"
#include "ui_MainWindow.h"

namespace {

// Fixture that grants every permission and clears page registrations, so each test registers only
// what it needs.
class MainWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
    clear_main_window_registrations();
  }
  void TearDown() override {
    // Restores the real clock so a fixed time does not leak into the next test.
    set_program_clock({});
    clear_main_window_registrations();
    // The card-reader worker's reports arrive as posted events.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  // From this call until the next one, every clock read returns this exact instant, so repeated
  // ticks see the same second.
  static void at(const QString& time) {
    const QDateTime t = QDateTime::fromString(time, "yyyy-MM-dd HH:mm:ss");
    set_program_clock([t] { return t; });
  }
  // Object names of the page groups that are not hidden, in kAllMainPages order.
  static QStringList visible_pages(MainWindow& w) {
    QStringList shown;
    for (const MainPage page : kAllMainPages)
      if (!w.page_group(page)->isHidden()) shown << w.page_group(page)->objectName();
    return shown;
  }
  // A widget without the property yields a null image, which is how the absence of a skin is
  // detected.
  static QImage skin_on(QWidget* frame) { return frame->property("skin_picture").value<QPixmap>().toImage(); }
  // Loads skin n's PNG from the run folder and converts it to RGB32 before it is compared.
  QImage skin_file(int n) const {
    return QImage(run_folder->file("skin/change_skin/" + QString::number(n) + ".png")).convertToFormat(QImage::Format_RGB32);
  }
};

}  // namespace

// At creation, only 分组1 is shown and the clock label keeps its placeholder text until the first
// tick. The year and month labels already show the pinned date.
TEST_F(MainWindowTest, AfterCreationOnlyTheFloorPageIsShown) {
  at("2014-05-24 09:05:03");
  MainWindow w;
  w.show();
  EXPECT_EQ(w.windowTitle(), "Zelvar系列自助餐版");
  EXPECT_EQ(visible_pages(w), QStringList({"分组1"}));
  EXPECT_TRUE(w.form()->皮肤外形框->isHidden());
  EXPECT_TRUE(w.form()->日历_分组框->isHidden());
  // The pages take what the window leaves below the toolbar: at least the 565 they start with.
  EXPECT_EQ(w.height(), 678);
  EXPECT_GE(w.form()->底框->height(), 565);
  EXPECT_TRUE(toolbar_button(w.form()->工具条EX1, 1)->isChecked());
  EXPECT_EQ(w.form()->年标签->text(), "2014");
  EXPECT_EQ(w.form()->月标签->text(), "5");
  EXPECT_EQ(w.form()->时钟标签->text(), "加载时钟......");
  EXPECT_EQ(w.clock()->objectName(), "时钟1");
  EXPECT_EQ(w.clock()->interval(), 1000);
  EXPECT_EQ(w.clock()->timerType(), Qt::PreciseTimer);
  EXPECT_TRUE(w.clock()->isActive());
  w.on_main_clock_tick();
  EXPECT_EQ(w.form()->时钟标签->text(), "2014-05-24 09:05:03");
}

// The list helpers number columns from 1, while header sections start at 0, hence col - 1. A given
// width of 0 must stay hidden. Any other column must be at least as wide as its title.
TEST_F(MainWindowTest, ListsHaveTheirColumnsInOrderWithWidths) {
  MainWindow w;
  struct Case {
    QTableView* list;
    QStringList captions;
    std::vector<int> widths;
  } cases[] = {
      {w.form()->酒水详情超级列表框, {"id", "商品名称", "价格", "数量"}, {0, 80, 80, 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list_model(c.list)->headers(), c.captions) << c.list->objectName();
    std::vector<int> widths;
    for (int col = 1; col <= c.captions.size(); ++col) {
      widths.push_back(list_given_width(c.list, col));
      // Hidden stays hidden; the others show at least their titles.
      if (c.widths[col - 1] == 0) EXPECT_EQ(list_column_width(c.list, col), 0) << c.list->objectName();
      else EXPECT_GE(list_column_width(c.list, col), c.list->horizontalHeader()->sectionSizeHint(col - 1)) << c.list->objectName();
    }
    EXPECT_EQ(widths, c.widths) << c.list->objectName();
  }
  EXPECT_EQ(state().shift_field_names, QStringList({"流水", "桌号", "消费类型", "收入", "支出", "操作员", "详细时间"}));
  // One bill column does not come from the database, so only 13 field names are read.
  EXPECT_EQ(state().bill_field_names.size(), 13);  // the 14th bill column is not from the database
  EXPECT_EQ(state().category_field_names, QStringList({"id", "名称"}));
}

// With suoyou.png removed, all eight main-toolbar buttons still exist with their captions and a
// width of 80. Each action's data holds its one-based position, and only the main toolbar's
// buttons are checkable.
TEST_F(MainWindowTest, ToolbarsHaveTheirButtonsEvenWithoutPictures) {
  ASSERT_TRUE(QFile::remove(run_folder->file("skin/anniu_skin/suoyou.png")));
  MainWindow w;
  struct Bar {
    QToolBar* bar;
    QStringList captions;
    std::vector<int> widths;
  } bars[] = {
      {w.form()->工具条EX1,
       {"前    台", "会员管理", "商品管理", "桌号管理", "交    班", "流水账单", "日记账", "现场抽奖"},
       {80, 80, 80, 80, 80, 80, 80, 80}},
  };
  int total = 0;
  for (const Bar& b : bars) {
    QStringList captions;
    std::vector<int> widths;
    for (int n = 1; n <= toolbar_button_count(b.bar); ++n) {
      QAction* a = toolbar_button(b.bar, n);
      captions << a->text();
      widths.push_back(b.bar->widgetForAction(a)->width());
      EXPECT_EQ(a->data().toInt(), n);
      EXPECT_EQ(a->isCheckable(), b.bar == w.form()->工具条EX1);
      ++total;
    }
    EXPECT_EQ(captions, b.captions);
    EXPECT_EQ(widths, b.widths) << b.bar->objectName();
  }
  EXPECT_EQ(total, 8);
  // "商品管理" and "现场抽奖" share a picture.
  QToolBar* main = w.form()->工具条EX1;
  // Buttons 3 and 8 are expected to draw the same picture.
  EXPECT_EQ(toolbar_button(main, 3)->icon().pixmap(48).toImage(), toolbar_button(main, 8)->icon().pixmap(48).toImage());
  EXPECT_FALSE(toolbar_button(main, 1)->icon().isNull());
  EXPECT_FALSE(w.form()->logo_画板->pixmap().isNull());
}

// At the opening width of 1024, every toolbar button and frame button must lie inside the window.
TEST_F(MainWindowTest, EveryMainToolbarButtonFitsTheWindowAtItsOpeningSize) {
  MainWindow w;
  w.show();
  // Lets the layout settle so that geometries are final before they are measured.
  QApplication::processEvents();
  ASSERT_EQ(w.width(), 1024);
  QToolBar* main = w.form()->工具条EX1;
  for (int n = 1; n <= toolbar_button_count(main); ++n) {
    QWidget* button = main->widgetForAction(toolbar_button(main, n));
    EXPECT_TRUE(button->isVisible()) << n;
    EXPECT_LE(button->geometry().right(), main->contentsRect().right()) << n;
  }
  // The overflow chevron only appears when a button is pushed out.
  auto* overflow = main->findChild<QToolButton*>("qt_toolbar_ext_button");
  EXPECT_TRUE(!overflow || !overflow->isVisible());
  // The frame's own buttons stay inside the window.
  for (QWidget* b : {static_cast<QWidget*>(w.form()->官网按钮), static_cast<QWidget*>(w.form()->设置按钮),
                     static_cast<QWidget*>(w.form()->皮肤按钮), static_cast<QWidget*>(w.form()->超级按钮EX3)}) {
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_TRUE(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size()))) << b->objectName().toStdString();
  }
}

// Opening the prize page through button 8 must not widen the window beyond 1024. The disclaimer
// must lie fully inside the window and be tall enough for its wrapped text.
TEST_F(MainWindowTest, ThePrizeDrawPageFitsTheWindowAndShowsItsWholeDisclaimer) {
  register_lottery_page();
  MainWindow w;
  w.show();
  QApplication::processEvents();
  toolbar_button(w.form()->工具条EX1, 8)->trigger();
  QApplication::processEvents();
  // A page wider than the window would push the logo, the frame buttons and the clock out of sight.
  EXPECT_EQ(w.width(), 1024);
  EXPECT_LE(w.minimumSizeHint().width(), 1024);
  QLabel* disclaimer = LotteryPage::of(w)->form()->标签EX34;
  EXPECT_TRUE(disclaimer->text().startsWith("   本活动期间发生任何不可抗力事件"));
  EXPECT_TRUE(disclaimer->isVisible());
  const QRect shown(disclaimer->mapTo(&w, QPoint(0, 0)), disclaimer->size());
  EXPECT_TRUE(w.rect().contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
  // heightForWidth gives the height the wrapped text needs at the label's current width.
  EXPECT_GE(disclaimer->height(), disclaimer->heightForWidth(disclaimer->width()));
}

// Windows that change what the main window shows reach it through main_window(): never a window
// that is gone.
TEST_F(MainWindowTest, TheMainWindowIsReachedWhileItLivesAndNeverAfter) {
  EXPECT_EQ(main_window(), nullptr);
  auto w = std::make_unique<MainWindow>();
  // Stopped so that the timer cannot fire during the test.
  w->clock()->stop();
  EXPECT_EQ(main_window(), w.get());
  w.reset();
  EXPECT_EQ(main_window(), nullptr);
}

// Each toolbar page gets a builder and a loader that count their calls. The loader also checks
// that its page was built exactly once and is already visible. A page's toolbar position names its
// group, so position 3 is 分组3.
TEST_F(MainWindowTest, ToolbarClickShowsItsPageHidesTheOthersAndLoadsEachTime) {
  std::map<MainPage, int> loads;
  std::map<MainPage, int> creates;
  for (const MainPage page : kToolbarPages)
    register_main_page(page, {[&creates, &loads, page](MainWindow&) {
                                // Built before its first load, and once.
                                EXPECT_EQ(loads[page], 0);
                                ++creates[page];
                              },
                              [&loads, &creates, page](MainWindow& w) {
                                // The page is built and shown before its loader runs.
                                EXPECT_EQ(creates[page], 1);
                                EXPECT_FALSE(w.page_group(page)->isHidden());
                                ++loads[page];
                              }});
  MainWindow w;
  w.show();
  // Only the floor is built with the window; the others wait until they are first shown.
  for (const MainPage page : kToolbarPages) EXPECT_EQ(creates[page], page == MainPage::Floor ? 1 : 0);
  QToolBar* bar = w.form()->工具条EX1;
  // Runs in reverse so that every page except Floor is built on its first trigger.
  for (auto page = kToolbarPages.rbegin(); page != kToolbarPages.rend(); ++page) {
    const int position = page_value(*page);
    toolbar_button(bar, position)->trigger();
    EXPECT_EQ(visible_pages(w), QStringList({"分组" + QString::number(position)}));
    EXPECT_TRUE(toolbar_button(bar, position)->isChecked());
    EXPECT_EQ(loads[*page], 1);
  }
  // Two more triggers of button 3 add two loads to the one from the loop, giving 3, while the
  // builder still counts 1.
  toolbar_button(bar, 3)->trigger();
  toolbar_button(bar, 3)->trigger();
  EXPECT_EQ(loads[MainPage::Goods], 3);
  for (const MainPage page : kToolbarPages) EXPECT_EQ(creates[page], 1);
  EXPECT_EQ(visible_pages(w), QStringList({"分组3"}));
  w.open_page(MainPage::Lottery);
  w.on_main_toolbar_clicked(9);  // no such button: nothing changes
  EXPECT_EQ(visible_pages(w), QStringList({"分组8"}));
}

// Choosing a skin writes its number to the INI file, and windows built later read it, including
// after a program restart. A preview changes only the main frame and leaves the file alone.
TEST_F(MainWindowTest, ChosenSkinIsWrittenAndShownByWindowsOpenedLaterAlsoAfterRestart) {
  const QString ini = skin_ini_file(run_folder->path());
  ASSERT_TRUE(write_ini_value("皮肤", "皮肤", "2", ini));
  {
    MainWindow w;
    EXPECT_EQ(skin_on(w.form()->窗口EX1), skin_file(2));
    ASSERT_EQ(w.form()->皮肤列表框->count(), 9);
    w.show_skin_chooser();
    EXPECT_FALSE(w.form()->皮肤外形框->isHidden());
    EXPECT_EQ(w.form()->皮肤外形框->height(), 177);
    EXPECT_EQ(w.form()->皮肤列表框->height(), 138);

    // A preview changes the main window only; closing the chooser keeps the stored number.
    w.on_skin_list_preview(7);
    EXPECT_EQ(skin_on(w.form()->窗口EX1), skin_file(7));
    // A preview of 0 leaves skin 7 in place.
    w.on_skin_list_preview(0);
    EXPECT_EQ(skin_on(w.form()->窗口EX1), skin_file(7));
    w.on_skin_close_clicked();
    EXPECT_TRUE(w.form()->皮肤外形框->isHidden());
    EXPECT_EQ(read_ini_value("皮肤", "皮肤", ini), "2");

    w.show_skin_chooser();
    QListWidget* list = w.form()->皮肤列表框;
    // Item index 3 is skin 4. The click stores the number, applies the skin and closes the
    // chooser.
    emit list->itemClicked(list->item(3));
    EXPECT_EQ(read_ini_value("皮肤", "皮肤", ini), "4");
    EXPECT_EQ(skin_on(w.form()->窗口EX1), skin_file(4));
    EXPECT_TRUE(w.form()->皮肤外形框->isHidden());
  }
  {
    LoginWindow login;
    EXPECT_EQ(skin_on(login.form()->窗口EX1), skin_file(4));
  }
  // A restart: fresh program state, the number read again from the file.
  free_statics();
  init_statics();
  connect_program();
  MainWindow again;
  EXPECT_EQ(skin_on(again.form()->窗口EX1), skin_file(4));
  EXPECT_EQ(state().skin_picture, [&] {
    QFile f(run_folder->file("skin/change_skin/4.png"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }());

  // Without the INI file, the frame gets no skin.
  QFile::remove(ini);
  MainWindow without;
  EXPECT_TRUE(skin_on(without.form()->窗口EX1).isNull());
}

// The chooser's icons are decoded small and late, the frame's skin is scaled once per size: each
// must still show the right skin.
TEST_F(MainWindowTest, ChooserIconsAndTheFrameShowTheirSkins) {
  ASSERT_TRUE(write_ini_value("皮肤", "皮肤", "3", skin_ini_file(run_folder->path())));
  MainWindow w;
  w.show();
  QListWidget* list = w.form()->皮肤列表框;
  ASSERT_EQ(list->count(), 9);
  for (int n = 1; n <= 9; ++n) {
    QListWidgetItem* item = list->item(n - 1);
    // Both images are reduced to 64x40. The smooth scaling on each side may differ slightly, so
    // red and blue are compared with a tolerance of 3, at three rows in the middle column.
    const QImage icon = item->icon().pixmap(64, 40).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(icon.size(), QSize(64, 40)) << n;
    const QImage expected = skin_file(n).scaled(64, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y : {2, 20, 37}) {
      const QColor got = icon.pixelColor(32, y), want = expected.pixelColor(32, y);
      EXPECT_NEAR(got.red(), want.red(), 3) << n << " row " << y;
      EXPECT_NEAR(got.blue(), want.blue(), 3) << n << " row " << y;
    }
    // The item's value still names the skin's picture in the main image list.
    EXPECT_EQ(shell_state().main_image_list->at(item->data(Qt::UserRole).toInt()).toImage().convertToFormat(QImage::Format_RGB32),
              skin_file(n));
  }
  // A frame of its own, resized: the skin follows the frame's size.
  QWidget frame;
  QFile file(run_folder->file("skin/change_skin/3.png"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Applied once to a standalone frame. After each resize, the rendered pixels must match the
  // picture scaled to the new size.
  apply_skin(&frame, file.readAll());
  for (const QSize size : {QSize(800, 600), QSize(640, 480), QSize(1000, 700)}) {
    frame.resize(size);
    QImage painted(size, QImage::Format_RGB32);
    painted.fill(Qt::black);
    frame.render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    const QImage expected = skin_file(3).scaled(size);
    for (const QPoint at : {QPoint(1, 1), QPoint(size.width() / 2, size.height() / 2),
                            QPoint(size.width() - 2, size.height() - 2)})
      EXPECT_EQ(painted.pixel(at), expected.pixel(at)) << size.width() << "x" << size.height();
  }
}

// At 12:00, the time falls within 11-14, so 中午价格 25-45-20 applies and the adult price is the
// middle value, 45. A change from another connection is seen only after activation, a failed read
// keeps the last row, and a missing id 1 empties the row.
TEST_F(MainWindowTest, SettingsRowAndPricesAtCreationAndOnActivation) {
  at("2014-05-24 12:00:00");
  auto c = database->connect();
  ASSERT_TRUE(c->run("update 设置 set 消费模式='先结算', 无限库存='是', 循环时间='是', 中午时间='11-14', 中午价格='25-45-20', "
                     "其他价格='28-48-18' where id=1"));
  MainWindow w;
  EXPECT_EQ(state().settings_row.消费模式, "先结算");
  EXPECT_EQ(state().settings_row.设置限时, 180);
  EXPECT_EQ(state().settings_row.店名, "自助火锅店");
  EXPECT_EQ(state().settings_row.锅底, "10|是");
  QToolBar* mode = w.form()->消费模式工具条_分类;
  ASSERT_EQ(toolbar_button_count(mode), 2);
  EXPECT_EQ(toolbar_button(mode, 1)->text(), "F1 先结算模式");
  EXPECT_EQ(toolbar_button(mode, 2)->text(), "F2 后结算模式");
  EXPECT_TRUE(toolbar_button(mode, 1)->isChecked());
  EXPECT_EQ(state().period_prices.adult, "45");
  EXPECT_EQ(w.form()->循环价格标签->text(), "当前时段价格：老人价格；25.00元  成人价格；45.00元  儿童价格；20.00元");

  // Another terminal changes the row: seen when the window is next activated.
  ASSERT_TRUE(c->run("update 设置 set 消费模式='后结算', 店名='新店' where id=1"));
  EXPECT_EQ(state().settings_row.店名, "自助火锅店");
  w.on_main_activated();  // read off the window thread, brought in by the poll's report
  // The read happens off the window thread, so the test waits up to 10 s for its result.
  EXPECT_TRUE(QTest::qWaitFor([] { return state().settings_row.店名 == "新店"; }, 10000));
  EXPECT_TRUE(toolbar_button(mode, 2)->isChecked());

  // A failed read keeps the last good row.
  ASSERT_TRUE(c->run("rename table 设置 to 设置旧"));
  // The renamed table makes this read fail, so the row from 新店 stays.
  w.load_settings();
  EXPECT_EQ(state().settings_row.店名, "新店");
  EXPECT_EQ(state().settings_row.无限库存, "是");
  EXPECT_TRUE(toolbar_button(mode, 2)->isChecked());
  // Without a connection, the read fails the same way and the row is kept.
  state().db_connection.reset();
  w.load_settings();
  EXPECT_EQ(state().settings_row.店名, "新店");

  // No row with id 1: the members become empty.
  connect_program();
  ASSERT_TRUE(c->run("rename table 设置旧 to 设置"));
  ASSERT_TRUE(c->run("update 设置 set id=2 where id=1"));
  w.load_settings();
  EXPECT_EQ(state().settings_row.店名, "");
  EXPECT_EQ(state().settings_row.设置限时, 0);
}

// At 03:00, outside 11-14 and with an empty 其他价格, no price applies. The adult price stays empty
// and the label keeps its loading text. At 16:00, the noon price of 45 is kept.
TEST_F(MainWindowTest, PricesStayWhenNothingAppliesAndTheLabelKeepsItsFirstText) {
  at("2014-05-24 03:00:00");
  auto c = database->connect();
  ASSERT_TRUE(c->run("update 设置 set 循环时间='是', 其他价格='' where id=1"));
  MainWindow w;
  EXPECT_EQ(w.form()->循环价格标签->text(), "载入设置价格........");
  EXPECT_TRUE(state().period_prices.adult.isEmpty());
  at("2014-05-24 12:00:00");
  w.compute_period_prices();
  EXPECT_EQ(state().period_prices.adult, "45");
  at("2014-05-24 16:00:00");
  w.compute_period_prices();
  EXPECT_EQ(state().period_prices.adult, "45");
}

// Every tick reports its time to the mail hook. Only a tick at second 10 recomputes prices and
// advances the minute counter. Once the counter reaches 60, one working-set trim starts and the
// counter resets to 0.
TEST_F(MainWindowTest, TickCountsMinutesAtSecondTenAndStartsOneTrimAfterSixty) {
  const int trims_before = working_set_trims_done();
  // Trims counted as they finish on their worker.
  const auto trims = [trims_before] {
    for (int i = 0; i < 200 && working_set_trims_done() == trims_before; ++i) QThread::msleep(5);
    return working_set_trims_done() - trims_before;
  };
  QStringList mail_checks;
  main_window_hooks().schedule_mail_report = [&mail_checks](const QDateTime& t) {
    mail_checks << t.toString("HH:mm:ss");
  };
  auto c = database->connect();
  ASSERT_TRUE(c->run("update 设置 set 循环时间='是', 中午时间='11-14', 中午价格='25-45-20', 其他价格='28-48-18' where id=1"));
  at("2014-05-24 10:59:09");
  MainWindow w;
  w.clock()->stop();
  // At 10:59, the noon prices do not yet apply, so the adult price comes from 其他价格, which is 48.
  EXPECT_EQ(state().period_prices.adult, "48");
  at("2014-05-24 11:00:09");
  w.on_main_clock_tick();
  EXPECT_EQ(state().minute_counter, 0);
  EXPECT_EQ(state().period_prices.adult, "48");  // recomputed at second 10 only
  at("2014-05-24 11:00:10");
  w.on_main_clock_tick();
  EXPECT_EQ(state().minute_counter, 1);
  EXPECT_EQ(state().period_prices.adult, "45");
  EXPECT_EQ(mail_checks, QStringList({"11:00:09", "11:00:10"}));
  w.on_main_clock_tick();  // the same second once more counts again
  EXPECT_EQ(state().minute_counter, 2);
  // The loop makes 57 ticks for minutes 3 to 59, bringing the counter from 2 to 59.
  for (int minute = 3; minute < 60; ++minute) {
    at(QString("2014-05-24 12:%1:10").arg(minute, 2, 10, QChar('0')));
    w.on_main_clock_tick();
  }
  EXPECT_EQ(state().minute_counter, 59);
  EXPECT_EQ(trims(), 0);
  at("2014-05-24 13:00:10");
  // The 60th counted tick starts a trim and resets the counter.
  w.on_main_clock_tick();
  EXPECT_EQ(trims(), 1);
  EXPECT_EQ(state().minute_counter, 0);
  // This tick only brings the counter to 1, so no second trim starts.
  w.on_main_clock_tick();
  EXPECT_EQ(trims(), 1);
}

// A reader with an empty version shows the failure text and never beeps. A reader with a version
// shows it, stores the reader's handle and beeps once with 10. Closing the window closes the
// reader once, clears the connection and the image list, and deletes the window.
TEST_F(MainWindowTest, CardReaderStartReportsOnTheLabel) {
  auto silent = std::make_shared<MemoryCardReader>();
  silent->set_version("");
  set_card_reader(silent);
  {
    MainWindow w;
    EXPECT_EQ(w.form()->读卡标签->text(), "读卡器加载中....");
    QTRY_COMPARE(w.form()->读卡标签->text(), QString("读卡器初始化失败"));
    EXPECT_TRUE(silent->beeps().isEmpty());
  }
  auto reader = std::make_shared<MemoryCardReader>();
  reader->set_version("MW-1.0");
  set_card_reader(reader);
  // Created on the heap because closing is expected to delete the window through a deferred
  // delete.
  auto* w = new MainWindow;
  w->show();
  QTRY_COMPARE(w->form()->读卡标签->text(), QString("设备版本信息：MW-1.0"));
  EXPECT_EQ(state().card_reader_handle, MemoryCardReader::kHandle);
  EXPECT_EQ(reader->beeps(), QList<int>({10}));
  // Closing closes the reader and the connection.
  QPointer<MainWindow> closing(w);
  EXPECT_TRUE(w->close());
  EXPECT_EQ(reader->close_count(), 1);
  EXPECT_EQ(state().db_connection, nullptr);
  EXPECT_EQ(shell_state().main_image_list->size(), 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

// With no reader set up in this test, closing must still clear the database connection.
TEST_F(MainWindowTest, ClosingWithAReaderThatNeverOpenedStillClosesTheConnection) {
  auto* w = new MainWindow;
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(state().db_connection, nullptr);
}

// Only "是" shows the balloon at (300, 400). "否" and an empty value show nothing. Each value gets a
// freshly built window.
TEST_F(MainWindowTest, BalloonTipOnlyWhenHelpTipsAreOn) {
  auto c = database->connect();
  for (const char* help : {"否", "", "是"}) {
    ASSERT_TRUE(c->run("update 设置 set 帮助提示=? where id=1", {help}));
    MainWindow w;
    w.show();
    QCoreApplication::processEvents();  // the hint asked for at creation shows once the window is on screen
    auto* balloon = w.findChild<QLabel*>("气球提示框1");
    ASSERT_NE(balloon, nullptr);
    const bool shown = balloon->isVisible() && balloon->text() == "亲！双击图标可以开台";
    EXPECT_EQ(shown, QString(help) == "是") << help;
    if (shown) {
      EXPECT_EQ(balloon->pos(), QPoint(300, 400));
    }
  }
}

// place_widget moves the window's list into the slot of a placeholder in some other form's layout.
// The list takes the placeholder's index 1 and its stretch of 3, keeps its four columns, and the
// window still has one such list.
TEST_F(MainWindowTest, APageFormPutsAMainWindowListWhereItsPlaceholderStands) {
  MainWindow w;
  QGroupBox* goods = w.page_group(MainPage::Goods);
  auto* form = new QWidget;
  auto* layout = new QHBoxLayout(form);
  auto* left = new QWidget;
  auto* placeholder = new QWidget;
  layout->addWidget(left);
  layout->addWidget(placeholder, 3);
  goods->layout()->addWidget(form);
  QTableView* list = w.form()->酒水详情超级列表框;
  ASSERT_TRUE(place_widget(list, placeholder));
  EXPECT_EQ(list->parentWidget(), form);
  EXPECT_EQ(layout->indexOf(list), 1);
  EXPECT_EQ(layout->stretch(1), 3);
  EXPECT_EQ(w.findChildren<QTableView*>("酒水详情超级列表框").size(), 1);
  EXPECT_EQ(list_model(list)->headers().size(), 4);  // its columns go with it
  // A widget that is not in any layout gives nothing to replace, so place_widget returns false.
  QWidget loose;
  EXPECT_FALSE(place_widget(list, &loose));
}
