// Every box whose text is stored or searched, given text the database cannot hold: characters the
// server's gbk lacks and a name of 10 kB. Each must say so in its own words, naming the box and the
// characters or the box and its column's limit (read from the shipped schema), before anything
// is sent: the server refuses no statement and no table changes.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <mutex>

#include "app/program_hooks.h"
#include "backoffice/goods/goods_page.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/members/card_replace_window.h"
#include "backoffice/members/members_page.h"
#include "backoffice/stores/members_texts.h"
#include "backoffice/settings/settings_lookup_pages.h"
#include "backoffice/settings/settings_users_page.h"
#include "backoffice/settings/settings_window.h"
#include "core/kit/balloon_tip.h"
#include "core/kit/hint_box.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "frontdesk/floor/table_admin_page.h"
#include "frontdesk/open_table_fixture.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "money.h"
#include "window_openers.h"

namespace {

// Runs every row of a table of windows and boxes against each of six inputs, opening a fresh
// window for each pair. For each pair it fills the other boxes with accepted values, puts the
// input in the box under test and fires the row's action. What the window then said, read from a
// message, a label or a balloon tip as the row's said field chooses, is compared with the sentence
// expected_text builds from the row's Expected. Around the action, snapshot checksums every table
// and the error hook set in SetUp collects server errors. A pair passes only if the checksums are
// unchanged and the hook recorded nothing.
const QString kTenKb(10000, QChar(0x5B57));
// Five single characters and kTenKb; every case runs once with each, in this order.
const QStringList& inputs() {
  static const QStringList values = {QString::fromUtf8("😀"), QString::fromUtf8("ꙮ"), QString::fromUtf8("☃"),
                                     QString::fromUtf8("ﷺ"), QString::fromUtf8("€"), kTenKb};
  return values;
}
// Labels the input of 10000 copies of one character in traces and the printed table, where its
// full text would be unreadable; other inputs print as themselves.
QString shown(const QString& input) { return input == kTenKb ? "(10 kB)" : input; }

// What a box says of text it cannot take.
struct Expected {
  // Chooses which sentence expected_text builds: only Stored reads column, and only Fixed ignores
  // the input.
  enum Kind {
    Stored,  // names the box and the characters, or the box and the column's limit
    Search,  // names the box and the characters; a long text is searched for
    Fixed,   // the box is a number or a date: its own refusal, whatever the text
  } kind;
  // For Stored and Search, the box's name that opens the built sentence.
  QString caption;  // Fixed: the message
  QString column;   // Stored: "表.列", whose limit a long text is told
  // When set, it replaces the sentence for kTenKb only, whatever the kind; an empty string means
  // the window must say nothing, and the test then requires said to be empty.
  std::optional<QString> long_text = std::nullopt;  // what a long text gets instead
};

// Where a window says it.
enum class Said { Message, Label, Balloon };

// One row of the table: open builds a new window for each input, which the test owns; act fires
// the button or signal that makes the window check its boxes; good fills the other boxes first, so
// only the box under test holds bad text.
struct BoxCase {
  QString window;
  QString box;
  Expected expected;
  std::function<std::unique_ptr<QWidget>()> open;
  std::function<void(QWidget&)> act;
  QHash<QString, QString> good = {};  // what the other boxes hold
  // With Label, label names the QLabel whose text is read after act.
  Said said = Said::Message;
  QString label = {};  // Said::Label: the label's name
};

// Searches descendants by object name; returns null when no child of type T has that name.
template <typename T>
T* child(QWidget& root, const QString& name) {
  return root.findChild<T*>(name);
}

// Line edits take the text directly and editable combo boxes take it as edit text. A fixed combo
// box selects the item with exactly that text; when there is none, findText's -1 leaves nothing
// selected. A name matching neither kind of box is a non-fatal failure, and the case goes on.
void set_text(QWidget& root, const QString& name, const QString& value) {
  if (auto* line = child<QLineEdit>(root, name)) {
    clear_grey_hint(line);  // as entering the box does
    return line->setText(value);
  }
  if (auto* combo = child<QComboBox>(root, name)) {
    if (combo->isEditable()) return combo->setEditText(value);
    return combo->setCurrentIndex(combo->findText(value));
  }
  ADD_FAILURE() << "no box " << name.toStdString();
}

// A missing button is a non-fatal failure, so the case still checks what was said.
void press(QWidget& root, const char* name) {
  if (auto* b = child<QPushButton>(root, name)) b->click();
  else ADD_FAILURE() << "no button " << name;
}

class StoredTextBoxes : public OpenTableTest {
 protected:
  // Sets 帮助提示 to '否' both in row 1 of 设置 and in state().settings_row, so the stored and cached
  // settings agree. It then adds one goods row, records every table name for snapshot and installs
  // the error hook.
  void SetUp() override {
    OpenTableTest::SetUp();
    ASSERT_TRUE(terminal->run("update 设置 set 帮助提示='否' where id=1"));
    state().settings_row.帮助提示 = "否";
    ASSERT_TRUE(terminal->run("insert into 商品 (名称,价格,数量,拼音,状态,商品类型) values ('可乐','3.00',20,'KL','0','饮料')"));
    const auto names = terminal->query("show tables");
    ASSERT_TRUE(names);
    // Backquoted so that each table name, whatever characters it has, is a valid identifier in the
    // CHECKSUM TABLE statement.
    for (const db::Row& row : names->rows) tables_ << "`" + row.at(0) + "`";
    // Both the hook and the test take errors_mutex_ around errors_. Each statement is cut to 200
    // characters so that a 10 kB input cannot flood the failure text.
    db::set_error_hook([this](unsigned code, const QString& error, const QString& statement) {
      std::lock_guard lock(errors_mutex_);
      errors_ << QString::number(code) + " " + error + "\n  " + statement.left(200);
    });
    register_program_hooks();
  }
  // Clears the hook before the fixture is torn down, because the hook captures this.
  void TearDown() override {
    db::set_error_hook({});
    clear_main_window_registrations();
    OpenTableTest::TearDown();
  }

  // Every row of every table, as the server sums it up.
  QString snapshot() {
    const auto sums = terminal->query("checksum table " + tables_.join(','));
    if (!sums) return "checksum failed: " + terminal->last_error();
    QStringList all;
    for (const db::Row& row : sums->rows) all << row.at(0) + "=" + row.at(1);
    return all.join('\n');
  }
  // The column's limit in characters, as the shipped schema declares it.
  QString limit_of(const QString& column) {
    // The column is written as "table.column"; parts.value gives an empty string instead of
    // failing when the dot is missing.
    const QStringList parts = column.split('.');
    // The limit is read from information_schema for the current database, so the expected message
    // follows the schema, not a number written in the test.
    return value("select CHARACTER_MAXIMUM_LENGTH from information_schema.COLUMNS where TABLE_SCHEMA=database() "
                 "and TABLE_NAME=? and COLUMN_NAME=?",
                 {parts.value(0), parts.value(1)});
  }
  // Builds the exact sentence the window must show. For example, a Stored row with caption 姓名 and
  // column 会员.姓名 expects, for kTenKb, 姓名 followed by the too-long phrase, limit_of's number and
  // the character phrase. For a single character it expects 姓名, the unsavable-characters phrase
  // and that character.
  QString expected_text(const Expected& e, const QString& input) {
    const bool is_long = input == kTenKb;
    if (is_long && e.long_text) return *e.long_text;
    switch (e.kind) {
      case Expected::Stored:
        return is_long ? e.caption + "的内容太长，最多" + limit_of(e.column) + "个字符"
                       : e.caption + "含有不能保存的字符：" + input;
      case Expected::Search: return e.caption + "含有数据库中不可能有的字符：" + input + "，查不到任何记录";
      case Expected::Fixed: return e.caption;
    }
    // Reached by none of the three kinds; it keeps every path returning a value.
    return {};
  }

  static std::unique_ptr<QWidget> settings_window() { return shown_window<SettingsWindow>("xtsz"); }
  // Used only by the purge rows, whose boxes and button are looked up after show_settings_page(8).
  static std::unique_ptr<QWidget> settings_maintenance_page() {
    std::unique_ptr<QWidget> w = settings_window();
    static_cast<SettingsWindow&>(*w).show_settings_page(8);
    return w;
  }
  // These casts are unchecked; the rows pass them only windows opened by settings_window or
  // main_window_page.
  static SettingsWindow& settings(QWidget& w) { return static_cast<SettingsWindow&>(w); }
  static MainWindow& main(QWidget& w) { return static_cast<MainWindow&>(w); }
  std::vector<BoxCase> cases();

  // Backquoted table names from SetUp, joined into the checksum statement.
  QStringList tables_;
  std::mutex errors_mutex_;
  // Server errors the hook reported since the last clear; guarded by errors_mutex_.
  QStringList errors_;
};

// Builds the table anew on each call. The lambdas that capture this query the database only when a
// row opens its window, not while the table is built.
std::vector<BoxCase> StoredTextBoxes::cases() {
  const auto members_add = [](QWidget& w) { MembersPage::of(main(w))->on_members_toolbar_clicked(1); };
  const auto members = [] { return main_window_page(MainPage::Members); };
  // Gives the name box a valid value, so a refusal comes from the box under test; the 姓名 row omits
  // good, so its own box is the only one set.
  const QHash<QString, QString> member_good = {{"会员_姓名编辑框", "李四"}};
  const auto goods_add = [](QWidget& w) { GoodsPage::of(main(w))->on_goods_toolbar_clicked(2); };
  const auto goods = [] { return main_window_page(MainPage::Goods); };
  const QHash<QString, QString> goods_good = {{"商品_名称编辑框", "雪碧"}, {"商品_价格编辑框", "3.00"}, {"商品_数量编辑框", "5"}};
  const auto card_replace = [this] {
    // Looks up the member's id by card number when the window opens, and passes the same number as
    // the second argument.
    return shown_window<CardReplaceWindow>(value("select id from 会员 where 卡号='8800123'").toLongLong(), "8800123");
  };
  const QHash<QString, QString> card_good = {{"原卡号编辑框", "8800123"}, {"新卡号编辑框", "8800777"}};
  // Both card-number boxes expect this shared text for kTenKb, instead of the column-limit
  // sentence.
  const QString card_too_long = QString::fromUtf8(members::kCardNumberTooLongText);
  // Constructed with a callback that does nothing.
  const auto journal = [] { return shown_window<JournalEntryWindow>([] {}); };
  const QHash<QString, QString> journal_good = {{"日记账_金额编辑框", "10"}, {"日记账_摘要编辑框", "买菜"}};
  const auto user_add = [](QWidget& w) { settings(w).accounts_page()->on_settings_user_toolbar_clicked(1); };
  const QHash<QString, QString> user_good = {{"设置_用户名编辑框", "收银2"}, {"设置_密码编辑框", "123"}};
  const auto category_add = [](QWidget& w) { settings(w).categories_page()->on_settings_category_toolbar_clicked(1); };
  const QHash<QString, QString> category_good = {{"大类_名称编辑框", "瓶"}, {"大类_编辑框", "商品单位"}};
  const auto potbase_add = [](QWidget& w) { settings(w).hotpot_page()->on_settings_potbase_toolbar_clicked(1); };
  const QHash<QString, QString> potbase_good = {{"锅底_名称编辑框", "清汤"}, {"锅底_价格编辑框", "10"}};
  const auto purge = [](QWidget& w) { press(w, "设置_删除按钮"); };
  const QHash<QString, QString> purge_good = {
      {"设置_数据库表名组合框", "日记账"}, {"设置_开始日期", "2013-03-01"}, {"设置_结束日期", "2013-03-02"}};
  const auto tables_add = [](QWidget& w) { TableAdminPage::of(main(w))->on_table_admin_toolbar_clicked(1); };
  const auto tables = [] { return main_window_page(MainPage::Tables); };
  const QHash<QString, QString> table_good = {{"桌号_桌号编辑框", "三楼01"}, {"桌号_区域组合框", "一区"}};
  // The bill is built for 一楼05, whose id table_of looks up when the row opens.
  const auto checkout = [this] { return shown_window<CheckoutWindow>(free_table_bill(table_of("一楼05"))); };
  const auto second_pay = [this] { return shown_window<SecondConsumptionWindow>(pending_order()); };
  const auto order_window = [this] {
    // Sets the period prices in the shared state before the table is selected. A failed selection
    // is recorded as a failure, but the window is still opened.
    state().period_prices = {"48", "58", "28"};
    EXPECT_TRUE(select_floor_table(table_of("一楼05")));
    return shown_window<TableOrderWindow>();
  };
  const QString no_member = "抱歉没有找到该会员！";
  using E = Expected;
  // In Search rows whose long_text is "", the long input must bring no words at all: the window
  // runs the search and finds nothing.
  return {
      {"会员 添加", "会员_卡号编辑框", {E::Stored, "卡号", "会员.卡号", card_too_long}, members, members_add, member_good},
      {"会员 添加", "会员_姓名编辑框", {E::Stored, "姓名", "会员.姓名"}, members, members_add},
      {"会员 添加", "会员_性别组合框", {E::Stored, "性别", "会员.性别"}, members, members_add, member_good},
      {"会员 添加", "会员_手机编辑框", {E::Stored, "手机", "会员.手机"}, members, members_add, member_good},
      {"会员 添加", "会员_生日编辑框", {E::Stored, "生日", "会员.生日"}, members, members_add, member_good},
      {"会员 添加", "会员_身份证编辑框", {E::Stored, "身份证", "会员.身份证号"}, members, members_add, member_good},
      {"会员 添加", "会员_会员类型", {E::Stored, "会员类型", "会员.会员类型"}, members, members_add, member_good},
      {"会员 查询", "会员_查询编辑框", {E::Search, "查询的卡号", {}, ""}, members, [](QWidget& w) { press(w, "会员_查询按钮"); }},
      {"换卡补卡", "原卡号编辑框", {E::Stored, "原卡号", "会员.卡号"}, card_replace, [](QWidget& w) { press(w, "写卡按钮"); }, card_good},
      {"换卡补卡", "新卡号编辑框", {E::Stored, "新卡号", "会员.卡号", card_too_long}, card_replace,
       [](QWidget& w) { press(w, "写卡按钮"); }, card_good},
      {"商品 添加", "商品_名称编辑框", {E::Stored, "商品名称", "商品.名称"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_价格编辑框", {E::Fixed, amount_refusal("商品价格")}, goods, goods_add, goods_good},
      {"商品 添加", "商品_数量编辑框", {E::Fixed, "商品数量必须是不小于0的整数"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_单位组合框", {E::Stored, "单位", "商品.单位"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_供应商编辑框", {E::Stored, "供应商", "商品.提供商姓名"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_电话编辑框", {E::Stored, "电话", "商品.提供商电话"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_类型组合框", {E::Stored, "商品类型", "商品.商品类型"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_报警编辑框", {E::Stored, "库存报警", "商品.库存报警"}, goods, goods_add, goods_good},
      {"商品 添加", "商品_积分编辑框", {E::Stored, "兑换积分", "商品.积分"}, goods, goods_add, goods_good},
      {"商品 查询", "商品_查询编辑框", {E::Search, "拼音简写查询", {}, "找到商品数量【 0 】个"}, goods,
       [](QWidget& w) {
         // Emits textEdited with the box's current text, which QLineEdit::setText in set_text does
         // not emit, so the search runs as if the text had been typed.
         auto* box = child<QLineEdit>(w, "商品_查询编辑框");
         emit box->textEdited(box->text());
       },
       {}, Said::Label, "商品数量标签"},
      {"桌号 添加", "桌号_桌号编辑框", {E::Stored, "桌号", "桌台.桌号"}, tables, tables_add, table_good},
      {"桌号 添加", "桌号_区域组合框", {E::Stored, "区域", "桌台.区位"}, tables, tables_add, table_good},
      {"设置 用户 添加", "设置_用户名编辑框", {E::Stored, "用户名", "登录.姓名"}, settings_window, user_add, user_good},
      {"设置 用户 添加", "设置_密码编辑框", {E::Stored, "密码", "登录.密码"}, settings_window, user_add, user_good},
      {"设置 分类 添加", "大类_名称编辑框", {E::Stored, "分类名称", "分类.名称"}, settings_window, category_add, category_good},
      {"设置 分类 添加", "大类_编辑框", {E::Stored, "分类类型", "分类.类型"}, settings_window, category_add, category_good},
      {"设置 锅底 添加", "锅底_名称编辑框", {E::Stored, "锅底名称", "锅底.锅底"}, settings_window, potbase_add, potbase_good},
      {"设置 锅底 添加", "锅底_价格编辑框", {E::Fixed, amount_refusal("锅底价格")}, settings_window, potbase_add, potbase_good},
      {"设置 按日期删除", "设置_开始日期", {E::Fixed, "[开始日期]不是正确的日期，日期格式为：2013-03-26"}, settings_maintenance_page, purge,
       purge_good},
      {"设置 按日期删除", "设置_结束日期", {E::Fixed, "[截止日期]不是正确的日期，日期格式为：2013-03-26"}, settings_maintenance_page, purge,
       purge_good},
      {"日记账 添加", "日记账_摘要编辑框", {E::Stored, "摘要", "日记账.摘要"}, journal,
       [](QWidget& w) { press(w, "日记账_添加按钮"); }, journal_good},
      {"日记账 添加", "日记账_日期编辑框", {E::Stored, "日期", "日记账.时间"}, journal,
       [](QWidget& w) { press(w, "日记账_添加按钮"); }, journal_good},
      {"结算 会员查询", "读卡编辑框", {E::Search, "会员卡号", {}, no_member}, checkout, [](QWidget& w) { press(w, "查询按钮"); }},
      {"二次消费 会员查询", "读卡编辑框", {E::Search, "会员卡号", {}, no_member}, second_pay,
       [](QWidget& w) { press(w, "查询按钮"); }},
      {"点单 拼音查询", "后结算_拼音编辑框", {E::Search, "拼音查询", {}, ""}, order_window, [](QWidget&) {}, {}, Said::Balloon},
  };
}

TEST_F(StoredTextBoxes, EveryBoxRefusesTextTheDatabaseCannotHoldInItsOwnWords) {
  // Prints a Markdown table of what every box said, one row per case and input.
  std::printf("| window | box | input | says |\n|---|---|---|---|\n");
  for (const BoxCase& c : cases()) {
    for (const QString& input : inputs()) {
      SCOPED_TRACE((c.window + " / " + c.box + " = " + shown(input)).toStdString());
      // A fresh window for each input, so nothing from the previous input's refusal carries over.
      std::unique_ptr<QWidget> window = c.open();
      ASSERT_TRUE(window);
      // Stops Qt from deleting the window when it closes, because the unique_ptr owns and deletes
      // it.
      window->setAttribute(Qt::WA_DeleteOnClose, false);
      // The other boxes are filled first and the box under test last.
      for (auto it = c.good.begin(); it != c.good.end(); ++it) set_text(*window, it.key(), it.value());
      set_text(*window, c.box, input);
      // Taken after the boxes are filled and just before the action, so only what act causes can
      // change the tables.
      const QString before = snapshot();
      {
        std::lock_guard lock(errors_mutex_);
        // Cleared here so that only errors raised by this action are counted.
        errors_.clear();
      }
      const QString expected = expected_text(c.expected, input);
      // Counts the messages before act, so a message shown earlier is not taken as the answer.
      const size_t shown_before = answers->messages.size();
      // An empty expectation registers no message, and the test then requires said to stay empty.
      if (c.said == Said::Message && !expected.isEmpty()) answers->expect_message(expected);
      c.act(*window);
      answers->verify();
      QString said;
      // The last message is read only if act added one; otherwise said stays empty.
      if (c.said == Said::Message && answers->messages.size() > shown_before) said = answers->messages.back().text;
      if (c.said == Said::Label) said = child<QLabel>(*window, c.label)->text();
      if (c.said == Said::Balloon) {
        // No visible tip gives an empty text, which matches only an empty expectation.
        const QLabel* tip = visible_balloon_tip();
        said = tip ? tip->text() : QString();
      }
      EXPECT_EQ(said, expected);
      EXPECT_EQ(snapshot(), before) << "nothing is written";
      {
        std::lock_guard lock(errors_mutex_);
        EXPECT_TRUE(errors_.isEmpty()) << "the server refused: " << errors_.join('\n').toStdString();
      }
      std::printf("| %s | %s | %s | %s |\n", c.window.toUtf8().constData(), c.box.toUtf8().constData(),
                  shown(input).toUtf8().constData(), said.isEmpty() ? "(nothing; finds nothing)" : said.toUtf8().constData());
      // The row's window is released first; delete_program_windows then runs before the next input
      // opens a new window.
      window->hide();
      window.reset();
      delete_program_windows();
    }
  }
}

}  // namespace
