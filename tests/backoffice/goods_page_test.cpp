/*
 * Drives the goods page of the back office through a real main window, logged in as admin, with
 * the program clock fixed so that proposed goods codes are predictable. The fixture seeds the 商品
 * and 分类 tables directly and opens the page. After that it acts only through the page's form: it
 * types into boxes, triggers toolbar buttons by position (1 picture, 2 add, 3 modify, 4 delete),
 * clicks list rows and answers, in order, the dialogs and messages that `answers` expects. Each
 * test checks both the form and what the table holds afterwards. A second group checks the picture
 * chooser's file dialog on its own under Chinese translations.
 */
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QToolBar>

#include "backoffice/goods/goods_page.h"
#include "backoffice/goods/picture_chooser.h"
#include "backoffice/settings/settings_window.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/state/program_clock.h"
#include "pinyin.h"
#include "program_start.h"
#include "program_fixture.h"
#include "ui_GoodsPage.h"

namespace {

class GoodsPageTest : public ProgramTest {
 protected:
  // Registrations are cleared before only the goods page is registered, so the main window carries
  // just this page. The clock is fixed at 09:08:07 so that the first proposed code is known in
  // advance.
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    clear_main_window_registrations();
    register_goods_page();
    at("2026-03-05 09:08:07");
  }
  // The clock, the settings-window opener and the page registrations are process-wide, so each one
  // is reset here. Posted deferred deletes are then delivered, so widgets closed with the window
  // are destroyed before the base fixture tears down.
  void TearDown() override {
    if (main) main->close();
    set_program_clock({});
    register_settings_window_opener(nullptr);
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProgramTest::TearDown();
  }
  // Every later reading of the program clock returns this one instant until the next call. A
  // string not in the given format yields an invalid QDateTime.
  static void at(const QString& time) {
    const QDateTime t = QDateTime::fromString(time, "yyyy-MM-dd HH:mm:ss");
    set_program_clock([t] { return t; });
  }
  db::Connection& c() { return *state().db_connection; }

  // The page is looked up on the window after it opens. `ui` points into that page's form, so it
  // stays usable only while the window lives.
  void open_page() {
    main = new MainWindow;
    main->show();
    main->open_page(MainPage::Goods);
    page = GoodsPage::of(*main);
    ASSERT_NE(page, nullptr);
    ui = page->form();
  }
  // Empty initials fall back to get_pinyin_initials of the name. The goods code is "code-" plus
  // the name, so a test can type that code to hit one already taken. Status '0' and an empty
  // picture are fixed for every seeded row.
  void add_row(const QString& name, int quantity, const QString& type = "饮料", const QString& initials = {}) {
    ASSERT_TRUE(c().run("insert into 商品 (名称,价格,数量,拼音,商品类型,状态,商品编码,图片) values (?,'3.00',?,?,?,'0',?,'')",
                        {name, quantity, initials.isEmpty() ? get_pinyin_initials(name) : initials, type,
                         "code-" + name}))
        << c().last_error().toStdString();
  }
  // Positions count the toolbar's buttons from 1, and the action is triggered directly.
  void press(int position) { toolbar_button(ui->商品_工具条, position)->trigger(); }
  // Rows count from 1 and the click lands in the cell of the second column. The row is scrolled
  // into view first, so that its visual rectangle is not empty.
  void click_row(QTableView* list, int row) {
    list->scrollTo(list->model()->index(row - 1, 1));
    const QRect cell = list->visualRect(list->model()->index(row - 1, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // Reads column n, counted from 1, for every row the goods list shows.
  QStringList column(int n) {
    QStringList out;
    for (int row = 1; row <= list_row_count(ui->商品_列表框); ++row) out << list_cell(ui->商品_列表框, row, n);
    return out;
  }
  // The file is written into the run folder, and its full path is returned for the file dialog to
  // select.
  QString file_with(const QString& name, const QByteArray& bytes) {
    QFile f(run_folder->file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    return f.fileName();
  }
  // The handler acts as the user of the file dialog: it checks the title, selects the path,
  // accepts and returns the dialog's result as the exec value. verify then fails the test if the
  // dialog never appeared.
  void choose_picture(const QString& path) {
    answers->expect_dialog("通用对话框1", [path](QDialog& d) {
      auto& dialog = static_cast<QFileDialog&>(d);
      EXPECT_EQ(dialog.windowTitle(), "请选商品图片");
      dialog.selectFile(path);
      d.accept();  // QFileDialog checks the chosen file
      return dialog.result();
    });
    press(1);
    answers->verify();
  }
  // Only name, price and quantity are set. Radio buttons, points and code keep whatever the form
  // last held.
  void fill_form(const QString& name, const QString& price, const QString& quantity) {
    ui->商品_名称编辑框->setText(name);
    ui->商品_价格编辑框->setText(price);
    ui->商品_数量编辑框->setText(quantity);
  }
  QByteArray stored_picture(const QString& name) {
    const auto rows = c().query("select hex(图片) as h from 商品 where 名称=?", {name});
    return rows && !rows->empty() ? QByteArray::fromHex(rows->first("h").toLatin1()) : "<none>";
  }

  // Held in a QPointer so that TearDown can tell whether the window still exists before it closes
  // it.
  QPointer<MainWindow> main;
  GoodsPage* page = nullptr;
  Ui::GoodsPage* ui = nullptr;
};

// A 48 by 32 JPEG, small enough to stay under the 30 KB picture limit; the test checks its size
// before using it.
QByteArray jpeg_picture() {
  QImage image(48, 32, QImage::Format_RGB32);
  image.fill(QColor(200, 40, 40));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

TEST_F(GoodsPageTest, ThePageOpensOnAFreshForm) {
  ASSERT_TRUE(c().run("insert into 分类 (名称,类型) values ('饮料','商品类型'),('瓶','商品单位'),('凉菜','商品类型'),('VIP','会员类型')"));
  add_row("可乐", 5);
  add_row("雪碧", 6);
  open_page();
  // The proposed code is the clock's fields written without leading zeros: 2026, 3, 5, 9, 8 and 7
  // give 202635987.
  EXPECT_EQ(ui->商品_编码编辑框->text(), "202635987");
  EXPECT_FALSE(ui->商品_编码编辑框->isEnabled());
  EXPECT_FALSE(ui->商品_简写编辑框->isEnabled());
  EXPECT_TRUE(ui->商品_数量编辑框->isEnabled());
  EXPECT_EQ(ui->无限商品标签->text(), "设置可以开启无限商品数量");
  EXPECT_EQ(ui->商品_积分编辑框->text(), "0");
  EXPECT_EQ(ui->商品_查询编辑框->text(), "请输入拼音简写查询");
  EXPECT_EQ(ui->商品数量标签->text(), "共有商品数量【 2 】个");
  ASSERT_EQ(ui->商品_升降组合框->count(), 3);
  EXPECT_EQ(ui->商品_升降组合框->itemText(2), "低于库存");
  EXPECT_EQ(ui->商品_升降组合框->itemData(2).toInt(), 3);
  // Only categories of kind 商品类型 are listed, here 饮料 and 凉菜; 瓶 is a unit and VIP a member type.
  EXPECT_EQ(list_row_count(ui->商品分类_列表框), 2);
  EXPECT_EQ(list_cell(ui->商品分类_列表框, 2, 2), "凉菜");
  EXPECT_EQ(ui->商品_类型组合框->count(), 2);
  EXPECT_EQ(ui->商品_类型组合框->currentText(), "饮料");
  EXPECT_EQ(ui->商品_单位组合框->currentText(), "瓶");
  // Columns 12 to 14 exist in the list but are shown with zero width.
  for (int hidden : {12, 13, 14}) EXPECT_EQ(list_column_width(ui->商品_列表框, hidden), 0) << hidden;
  EXPECT_EQ(list_given_width(ui->商品_列表框, 6), 40);
  EXPECT_FALSE(ui->商品_图片框->pixmap().isNull()) << "the empty goods picture";
  EXPECT_TRUE(page->picture_bytes().isEmpty());

  // Opening it again proposes a new code and forgets what was typed; unlimited stock locks the quantity.
  ui->商品_名称编辑框->setText("未保存");
  // The setting is changed only in memory. Reopening the page picks it up, as the checks below
  // show.
  state().settings_row.无限库存 = "是";
  at("2026-03-05 10:11:12");
  main->open_page(MainPage::Goods);
  // At 10:11:12 the fields give 2026, 3, 5, 10, 11 and 12, so the two adjacent literals form
  // 202635101112.
  EXPECT_EQ(ui->商品_编码编辑框->text(), "2026351011" "12");
  EXPECT_TRUE(ui->商品_名称编辑框->text().isEmpty());
  EXPECT_FALSE(ui->商品_数量编辑框->isEnabled());
  EXPECT_EQ(ui->商品_数量编辑框->text(), "0");
  EXPECT_EQ(ui->无限商品标签->text(), "无限商品数量已经开启！");

  // A category change elsewhere refills the two lists.
  ASSERT_TRUE(c().run("insert into 分类 (名称,类型) values ('热菜','商品类型')"));
  // Refills the page's type and unit lists from the 分类 table without reopening the page.
  refresh_goods_type_and_unit_lists();
  EXPECT_EQ(ui->商品_类型组合框->count(), 3);
}

TEST_F(GoodsPageTest, AddedGoodsKeepTheirInitialsAndTheirPictureBytes) {
  open_page();
  const QByteArray picture = jpeg_picture();
  // 30720 bytes is the largest picture the page accepts, as the picture-size test shows.
  ASSERT_LT(picture.size(), 30720);
  choose_picture(file_with("雪碧.jpg", picture));
  EXPECT_TRUE(page->picture_bytes() == picture);
  EXPECT_FALSE(ui->商品_图片框->pixmap().isNull());
  fill_form("雪碧", "5", "24");
  // The initials box is filled from the name as it is typed.
  EXPECT_EQ(ui->商品_简写编辑框->text(), "XB");
  // Leaving the price box with Return writes a valid amount with two decimals.
  QTest::keyClick(ui->商品_价格编辑框, Qt::Key_Return);
  EXPECT_EQ(ui->商品_价格编辑框->text(), "5.00");
  ui->商品_参与单选框->setChecked(true);
  ui->商品_积分编辑框->setText("300");
  const QString code = ui->商品_编码编辑框->text();
  answers->expect_message("添加商品成功");
  press(2);
  answers->verify();
  EXPECT_TRUE(stored_picture("雪碧") == picture) << "bytes stored as chosen";
  const auto row = c().query("select * from 商品 where 名称='雪碧'");
  ASSERT_TRUE(row && row->size() == 1);
  EXPECT_EQ(row->first("拼音"), "XB");
  EXPECT_EQ(row->first("价格"), "5.00");
  EXPECT_EQ(row->first("数量"), "24");
  // With 商品_参与单选框 checked, the row is stored with status 1.
  EXPECT_EQ(row->first("状态"), "1");
  EXPECT_EQ(row->first("积分"), "300");
  EXPECT_EQ(row->first("商品编码"), code);
  EXPECT_EQ(ui->商品数量标签->text(), "共有商品数量【 1 】个");
  // A successful add clears the form, the chosen picture bytes and the preview.
  EXPECT_TRUE(ui->商品_名称编辑框->text().isEmpty());
  EXPECT_TRUE(page->picture_bytes().isEmpty());
  EXPECT_TRUE(ui->商品_图片框->pixmap().isNull());
  // Column 14 stays empty in the list even for goods with a stored picture. The bytes come back
  // from the table only when a row is clicked, as checked below.
  EXPECT_EQ(column(14), QStringList({""})) << "the list never carries pictures";

  // Added without choosing a picture: an empty one, shown as the empty goods picture.
  ui->商品_编码编辑框->setText("777");
  fill_form("鸡翅", "12.5", "3");
  ui->商品_正常单选框->setChecked(true);
  answers->expect_message("添加商品成功");
  press(2);
  EXPECT_EQ(stored_picture("鸡翅"), QByteArray());

  // Clicking a row loads it into the form, picture bytes included.
  click_row(ui->商品_列表框, 1);
  EXPECT_EQ(ui->商品_名称编辑框->text(), "雪碧");
  EXPECT_EQ(ui->商品_编码编辑框->text(), code);
  EXPECT_TRUE(ui->商品_参与单选框->isChecked());
  EXPECT_TRUE(page->picture_bytes() == picture) << "bytes read back as stored";
  click_row(ui->商品_列表框, 2);
  EXPECT_EQ(ui->商品_简写编辑框->text(), "JC");
  EXPECT_TRUE(ui->商品_正常单选框->isChecked());
  EXPECT_TRUE(page->picture_bytes().isEmpty());
  EXPECT_FALSE(ui->商品_图片框->pixmap().isNull()) << "the empty goods picture";
  answers->verify();
}

// Leaving the price box used to turn "abc" into 0.00, which the save then stored.
TEST_F(GoodsPageTest, APriceThatIsNoAmountStaysAsTypedAndNothingIsStored) {
  add_row("可乐", 5);
  open_page();
  const QString refusal = "商品价格请填写不小于0的金额，最多两位小数";
  // Each of the three is refused: not a number, three decimals, and a negative amount.
  for (const char* typed : {"abc", "3.456", "-2"}) {
    fill_form("芬达", typed, "1");
    ui->商品_正常单选框->setChecked(true);
    QTest::keyClick(ui->商品_价格编辑框, Qt::Key_Return);  // leaving the box
    // The text is left as typed rather than turned into an amount.
    EXPECT_EQ(ui->商品_价格编辑框->text(), typed);
    answers->expect_message(refusal);
    press(2);
    answers->verify();
  }
  // Only the seeded row remains, so none of the three adds was stored.
  EXPECT_EQ(first_value(c(), "select count(*) from 商品"), "1");

  // The same refusal holds on modify, and the stored price keeps its 3.00.
  click_row(ui->商品_列表框, 1);
  ui->商品_价格编辑框->setText("abc");
  QTest::keyClick(ui->商品_价格编辑框, Qt::Key_Return);
  answers->expect_message(refusal);
  press(3);
  answers->verify();
  EXPECT_EQ(first_value(c(), "select 价格 from 商品"), "3.00");
}

TEST_F(GoodsPageTest, AddTellsWhatIsMissingOrTaken) {
  add_row("可乐", 5);
  open_page();
  struct Case {
    QString name, price, quantity, points;
    bool exchange;
    QString message;
  };
  // Each case gets exactly one thing wrong. For points, both "0" and an empty box count as missing
  // once 参与 is chosen, and the last case reuses a name already in the table.
  const Case cases[] = {
      {"", "3", "1", "0", false, "请填写商品名称"},
      {"芬达", "", "1", "0", false, "请填写商品价格"},
      {"芬达", "3", "", "0", false, "请填写商品数量"},
      {"芬达", "3", "abc", "0", false, "商品数量必须是不小于0的整数"},
      {"芬达", "3元", "1", "0", false, "商品价格请填写不小于0的金额，最多两位小数"},
      {"芬达", "3", "1", "0", true, "您选择参加积分兑换商品；积分不能为空！"},
      {"芬达", "3", "1", "", true, "您选择参加积分兑换商品；积分不能为空！"},
      {"可乐", "3", "1", "0", false, "该商品已经存在，如果是增加商品数量修改商品即可！"},
  };
  for (const Case& c : cases) {
    fill_form(c.name, c.price, c.quantity);
    ui->商品_积分编辑框->setText(c.points);
    (c.exchange ? ui->商品_参与单选框 : ui->商品_正常单选框)->setChecked(true);
    answers->expect_message(c.message);
    press(2);
    answers->verify();
  }
  EXPECT_EQ(first_value(this->c(), "select count(*) from 商品"), "1");

  // A code in use gets a new one; the next click adds with it.
  fill_form("芬达", "3", "1");
  ui->商品_正常单选框->setChecked(true);
  // "code-可乐" is the seeded goods' code, so this add hits a code that is already taken.
  ui->商品_编码编辑框->setText("code-可乐");
  at("2026-03-05 11:12:13");
  answers->expect_message("该商品编号已经存在，点击是按钮系统会自动分配新编号！");
  // This first press only replaces the code with a fresh one from the clock and stores nothing;
  // 11:12:13 gives 202635111213. Had it stored 芬达, the second press would have met the name
  // already in the table.
  press(2);
  EXPECT_EQ(ui->商品_编码编辑框->text(), "2026351112" "13");
  answers->expect_message("添加商品成功");
  press(2);
  answers->verify();
  EXPECT_EQ(first_value(c(), "select 商品编码 from 商品 where 名称='芬达'"), "2026351112" "13");
}

TEST_F(GoodsPageTest, AChosenPictureLeavesNoNameCompletionListOnThePage) {
  open_page();
  const QString path = file_with("cola.jpg", QByteArray("jpeg bytes"));
  QPointer<QWidget> list;
  answers->expect_dialog("通用对话框1", [&](QDialog& d) {
    // The user typed the name and the completion list came up; Enter accepts with it still open.
    auto* completer = d.findChild<QLineEdit*>("fileNameEdit")->completer();
    // Kept in a QPointer so that the checks after the dialog closes can tell whether the popup
    // still exists.
    list = completer->popup();
    list->show();
    static_cast<QFileDialog&>(d).selectFile(path);
    d.accept();
    return d.result();
  });
  press(1);
  answers->verify();
  ASSERT_TRUE(list);
  // The popup still exists but must no longer be visible on the page.
  EXPECT_FALSE(list->isVisible());
  // The bytes are taken as they are, even though they are plain text.
  EXPECT_EQ(page->picture_bytes(), QByteArray("jpeg bytes"));
}

TEST_F(GoodsPageTest, PicturesUpTo30KilobytesPassOnAddAndModify) {
  add_row("可乐", 5);
  open_page();
  // 30721 bytes is one byte over 30 × 1024.
  choose_picture(file_with("big.jpg", QByteArray(30721, 'x')));
  // A cancelled dialog changes nothing.
  answers->expect_dialog("通用对话框1", [](QDialog& d) {
    d.reject();
    return d.result();
  });
  press(1);
  // The cancelled dialog left the earlier oversize choice in place.
  EXPECT_EQ(page->picture_bytes().size(), 30721);
  fill_form("芬达", "3", "1");
  // Add and modify both refuse the oversize picture with the same message.
  answers->expect_message("图片尺寸过大【30.01】不得超过[30]kb");
  press(2);
  click_row(ui->商品_列表框, 1);
  choose_picture(file_with("big.jpg", QByteArray(30721, 'x')));
  answers->expect_message("图片尺寸过大【30.01】不得超过[30]kb");
  press(3);
  answers->verify();
  // Exactly 30720 bytes passes and is stored unchanged.
  choose_picture(file_with("fits.jpg", QByteArray(30720, 'y')));
  fill_form("芬达", "3", "1");
  ui->商品_编码编辑框->setText("888");
  answers->expect_message("添加商品成功");
  press(2);
  answers->verify();
  EXPECT_TRUE(stored_picture("芬达") == QByteArray(30720, 'y'));
}

TEST_F(GoodsPageTest, ModifyAndDeleteActOnTheSelectedRow) {
  add_row("可乐", 20);
  // The picture is set in the table directly, to show that a modify choosing no picture keeps it.
  ASSERT_TRUE(c().run("update 商品 set 图片='PIC'"));
  open_page();
  // With no row chosen, modify and delete both refuse before touching the table.
  answers->expect_message("请选择要修改编辑的商品");
  press(3);
  answers->expect_message("请选择要删除的商品");
  press(4);
  answers->verify();

  click_row(ui->商品_列表框, 1);
  EXPECT_EQ(ui->商品_数量编辑框->text(), "20");
  // Another terminal sells 4 while the form shows 20; the user asks for 10 more.
  auto other = database->connect();
  ASSERT_TRUE(other->run("update 商品 set 数量=数量-4"));
  ui->商品_名称编辑框->setText("百事可乐");
  ui->商品_数量编辑框->setText("30");
  ui->商品_价格编辑框->setText("4");
  answers->expect_message("修改商品成功");
  // Modify applies the user's change to the shown quantity to the current stored value, rather
  // than writing the typed number. The user's change is 30 − 20 = +10; the other terminal left 16
  // in the table, so the result is 26.
  press(3);
  answers->verify();
  const auto row = c().query("select * from 商品");
  EXPECT_EQ(row->first("名称"), "百事可乐");
  EXPECT_EQ(row->first("拼音"), "BSKL");
  EXPECT_EQ(row->first("价格"), "4.00");
  EXPECT_EQ(row->first("数量"), "26");
  // The stored picture survives a modify that chose none.
  EXPECT_EQ(stored_picture("百事可乐"), "PIC");
  EXPECT_TRUE(ui->商品_名称编辑框->text().isEmpty());

  // Unchanged quantity: the stock is left to the orders.
  click_row(ui->商品_列表框, 1);
  ASSERT_TRUE(other->run("update 商品 set 数量=数量-6"));
  answers->expect_message("修改商品成功");
  press(3);
  // The other terminal's −6 takes 26 to 20, and a modify with the form's quantity unchanged leaves
  // it at 20.
  EXPECT_EQ(first_value(c(), "select 数量 from 商品"), "20");

  click_row(ui->商品_列表框, 1);
  answers->expect_message("删除数据成功");
  press(4);
  answers->verify();
  EXPECT_EQ(first_value(c(), "select count(*) from 商品"), "0");
  EXPECT_EQ(ui->商品数量标签->text(), "共有商品数量【 0 】个");
}

TEST_F(GoodsPageTest, ModifyAndDeleteOfGoodsAnotherTerminalDeletedFail) {
  add_row("可乐", 20);
  open_page();
  click_row(ui->商品_列表框, 1);
  // Another connection deletes the row after it was chosen. Modify reports the deletion and the
  // list is refilled empty.
  ASSERT_TRUE(database->connect()->run("delete from 商品"));
  answers->expect_message("修改编辑失败：该商品已被删除");
  press(3);
  EXPECT_EQ(list_row_count(ui->商品_列表框), 0);
  add_row("雪碧", 1);
  // Reopening the page lists the newly added 雪碧, so it can be chosen before it too is deleted
  // elsewhere.
  main->open_page(MainPage::Goods);
  click_row(ui->商品_列表框, 1);
  ASSERT_TRUE(database->connect()->run("delete from 商品"));
  answers->expect_message("抱歉，删除数据失败！\n该商品已被删除");
  press(4);
  answers->verify();
}

TEST_F(GoodsPageTest, TheSearchFindsTypedInitialsLiterally) {
  // Initials are given explicitly so that %, _ and mixed letters appear in them.
  add_row("雪碧", 1, "饮料", "XB");
  add_row("鸡翅", 1, "小吃", "JC");
  add_row("Coca雪碧", 1, "饮料", "COCAXB");
  add_row("100%果汁", 1, "饮料", "100%GZ");
  add_row("A_B", 1, "饮料", "A_B");
  add_row("AxB", 1, "饮料", "AXB");
  open_page();
  QLineEdit* box = ui->商品_查询编辑框;
  // Entering the box removes the grey hint.
  QFocusEvent focus_in(QEvent::FocusIn);
  QApplication::sendEvent(box, &focus_in);
  EXPECT_TRUE(box->text().isEmpty());
  EXPECT_EQ(list_row_count(ui->商品_列表框), 6) << "the program's own writes do not search";
  struct Case {
    QString typed, shown;
    QStringList names;
  };
  // Typed letters are shown upper-case, and matches are substrings anywhere in the initials, so XB
  // also finds COCAXB and AXB. % and _ match only themselves, not as wildcards. A quote or a
  // backslash simply finds nothing.
  const std::vector<Case> cases = {
      {"xb", "XB", {"雪碧", "Coca雪碧", "AxB"}},
      {"coca", "COCA", {"Coca雪碧"}},
      {"%", "%", {"100%果汁"}},
      {"_", "_", {"A_B"}},
      {"'", "'", {}},
      {"\\", "\\", {}},
  };
  for (const Case& c : cases) {
    box->clear();
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->text(), c.shown) << c.typed.toStdString();
    EXPECT_EQ(column(2), c.names) << c.typed.toStdString();
    // While a search is shown, the count label reads 找到 instead of 共有.
    EXPECT_EQ(ui->商品数量标签->text(), "找到商品数量【 " + QString::number(c.names.size()) + " 】个");
  }
  // The 全部 button lists all six goods again under the 共有 label.
  QTest::mouseClick(ui->商品_全部按钮, Qt::LeftButton);
  EXPECT_EQ(ui->商品数量标签->text(), "共有商品数量【 6 】个");
}

TEST_F(GoodsPageTest, TypeFilterSortsAndLowStock) {
  ASSERT_TRUE(c().run("insert into 分类 (名称,类型) values ('饮料','商品类型'),('小吃','商品类型')"));
  add_row("可乐", 10, "饮料");
  add_row("雪碧", 100, "饮料");
  add_row("鸡翅", 9, "小吃");
  add_row("薯条", 0, "小吃");
  add_row("红茶", 25, "饮料");
  open_page();
  // Row 2 of the category list is 小吃, the second category inserted.
  click_row(ui->商品分类_列表框, 2);
  EXPECT_EQ(column(2), QStringList({"鸡翅", "薯条"}));
  EXPECT_EQ(ui->商品数量标签->text(), "找到商品数量【 2 】个");
  // setCurrentIndex alone does not emit activated, so the test emits it as a user's choice would.
  const auto choose = [this](int index) {
    ui->商品_升降组合框->setCurrentIndex(index);
    emit ui->商品_升降组合框->activated(index);
  };
  // Index 0 sorts all goods by quantity, lowest first, and the count label shows the category
  // filter is gone. Index 1 sorts highest first.
  choose(0);
  EXPECT_EQ(column(4), QStringList({"0", "9", "10", "25", "100"}));
  EXPECT_EQ(ui->商品数量标签->text(), "共有商品数量【 5 】个");
  choose(1);
  EXPECT_EQ(column(4), QStringList({"100", "25", "10", "9", "0"}));
  // Index 2, 低于库存, keeps only the goods with 0 and 9 in stock, lowest first; those with 10 and
  // more drop out.
  choose(2);
  EXPECT_EQ(column(2), QStringList({"薯条", "鸡翅"}));
  EXPECT_EQ(ui->商品数量标签->text(), "找到商品数量【 2 】个");
}

// Closing the settings window, even unchanged, leaves the page as it was: the goods chosen (so
// that 修改 still knows it), the list narrowed to its category, and the form with its type and unit.
TEST_F(GoodsPageTest, ClosingTheSettingsWindowKeepsTheChosenGoodsAndTheForm) {
  ASSERT_TRUE(c().run("insert into 分类 (名称,类型) values ('饮料','商品类型'),('个','商品单位'),('酒类','商品类型'),('瓶','商品单位')"));
  add_row("可乐", 5);
  add_row("啤酒", 24, "酒类");
  add_row("白酒", 6, "酒类");
  ASSERT_TRUE(c().run("update 商品 set 单位='瓶' where 商品类型='酒类'"));
  // Registers the real settings window, so the button beside the type box opens it as a dialog.
  register_settings_window();
  open_page();
  click_row(ui->商品分类_列表框, 2);
  ASSERT_EQ(column(2), QStringList({"啤酒", "白酒"}));
  click_row(ui->商品_列表框, 1);
  // An unsaved price edit, which must survive the settings window.
  ui->商品_价格编辑框->setText("8.00");
  // Rejected at once, which is closing the window unchanged.
  answers->expect_dialog("SettingsWindow", [](QDialog& d) {
    d.reject();
    return d.result();
  });
  QTest::mouseClick(ui->商品_类型添加按钮, Qt::LeftButton);
  answers->verify();
  EXPECT_EQ(column(2), QStringList({"啤酒", "白酒"}));
  EXPECT_EQ(list_current_row(ui->商品_列表框), 1);
  EXPECT_EQ(list_current_row(ui->商品分类_列表框), 2);
  EXPECT_EQ(ui->商品_名称编辑框->text(), "啤酒");
  EXPECT_EQ(ui->商品_价格编辑框->text(), "8.00");
  EXPECT_EQ(ui->商品_类型组合框->currentText(), "酒类");
  EXPECT_EQ(ui->商品_单位组合框->currentText(), "瓶");
  // Modify still knows the chosen row, and it stores the price that was kept.
  answers->expect_message("修改商品成功");
  press(3);
  answers->verify();
  EXPECT_EQ(first_value(c(), "select 价格 from 商品 where 名称='啤酒'"), "8.00");
}

TEST_F(GoodsPageTest, TheAddButtonsBesideTypeAndUnitOpenTheCategoryPage) {
  QStringList tags;
  // The opener records each tag it is given and opens nothing.
  register_settings_window_opener([&](const QString& tag, QWidget*) { tags << tag; });
  open_page();
  QTest::mouseClick(ui->商品_类型添加按钮, Qt::LeftButton);
  QTest::mouseClick(ui->商品_单位添加按钮, Qt::LeftButton);
  // Both buttons ask for the same page, tagged fl.
  EXPECT_EQ(tags, QStringList({"fl", "fl"}));
  // With one flag cleared in the permission list, the unit button refuses and records no tag.
  state().user_permissions = QString("1|1|1|1|1|1|0|1|1|").split('|');
  answers->expect_message("对不起您没有权限设置此项！");
  QTest::mouseClick(ui->商品_单位添加按钮, Qt::LeftButton);
  answers->verify();
  EXPECT_EQ(tags.size(), 2);
}

}  // namespace

namespace {

// The picture dialog as the program sets it up at start: kinds and dates in Chinese, not in the
// words of the session's language.
TEST(PictureDialog, NamesKindsAndDatesInChinese) {
  // Translators and the default locale are application-wide, so the locale is saved here and
  // restored at the end to keep later tests unaffected.
  const QLocale before;
  ASSERT_TRUE(load_qt_chinese_texts(*qApp));
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkdir("图片"));
  // The chooser's dialog is shown without exec, so that its file view fills.
  PictureChooser chooser(nullptr);
  QFileDialog* dialog = chooser.dialog();
  dialog->setDirectory(folder.path());
  dialog->show();
  auto* files = dialog->findChild<QTreeView*>("treeView");
  ASSERT_NE(files, nullptr);
  QAbstractItemModel* model = files->model();
  const auto row = [&] {
    const QModelIndex root = files->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r)
      if (model->index(r, 0, root).data().toString() == "图片") return r;
    return -1;
  };
  // The file model fills asynchronously, so the test waits until the 图片 folder appears.
  ASSERT_TRUE(QTest::qWaitFor([&] { return row() >= 0; }));
  const QModelIndex root = files->rootIndex();
  // Column 2 of the file view holds the kind and column 3 the modification date.
  EXPECT_EQ(model->index(row(), 2, root).data().toString(), "文件夹");
  const QDateTime modified = QFileInfo(folder.filePath("图片")).lastModified();
  EXPECT_EQ(model->index(row(), 3, root).data().toString(),
            QLocale(QLocale::Chinese, QLocale::China).toString(modified, QLocale::ShortFormat));
  dialog->hide();
  delete dialog;
  // Every translator that load_qt_chinese_texts installed on qApp is removed.
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(t);
  QLocale::setDefault(before);
}

}  // namespace
