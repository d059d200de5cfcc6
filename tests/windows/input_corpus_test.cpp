// Bad input in every text box: each box of each window, found by walking the window's widgets,
// gets every value of the corpus, then its own Enter and the window's main action run. Whatever
// the window says, the server must never see a statement broken by the text (1064), a value its
// column cannot hold (1366, 1406) nor one it cannot compare with a column (1267, 1271), and the
// program must never crash.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <mutex>

#include "backoffice/goods/goods_page.h"
#include "backoffice/ledger/journal_entry_window.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/members/card_replace_window.h"
#include "backoffice/members/members_page.h"
#include "app/program_hooks.h"
#include "backoffice/settings/settings_window.h"
#include "core/kit/modal.h"
#include "core/kit/toolbar.h"
#include "core/shell/login_window.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/program_end.h"
#include "frontdesk/floor/table_admin_page.h"
#include "frontdesk/open_table_fixture.h"
#include "frontdesk/order_window/quantity_pad_window.h"
#include "frontdesk/order_window/table_order_window.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/payment/clear_table_window.h"
#include "frontdesk/payment/second_consumption_window.h"
#include "window_openers.h"

namespace {

// Built once on first call and shared by every case, in a fixed order; it holds quotes, a
// backslash, the LIKE wildcards % and _, empty and blank-only text, number-like words, multibyte
// characters, and one character repeated 10000 times.
const QStringList& corpus() {
  static const QStringList values = {
      "'",        "\"",         "\\",           QString::fromUtf8("運"),  "%",   "_",
      QString(10000, QChar(0x5B57)),           QString::fromUtf8("😀"), QString::fromUtf8("한국"),
      "",         "   ",        "abc",          "-5",                     "1e9", "nan",
      "inf",      "1.234",      QString::fromUtf8("x'; drop table 桌台; -- \\運%_"),
  };
  return values;
}

// Values over 20 UTF-16 units print as their length, so the repeated-character value prints
// "(10000 characters)"; shorter ones print as they are, and the emoji counts as 2.
QString shown(const QString& value) { return value.size() > 20 ? QString("(%1 characters)").arg(value.size()) : value; }

// A server error met while one value was in one box.
struct ServerError {
  // Server error number, checked in run_corpus against the five refused codes.
  unsigned code;
  // The statement is cut to its first 300 characters by the hook set in SetUp.
  QString error, statement;
};

// One window: how it is opened (owning the top widget), and its main action.
struct WindowCase {
  QString name;
  // Called once for the probe and again for every box and value, so each call must build a fresh
  // window whose text boxes come in the same order.
  std::function<std::unique_ptr<QWidget>()> open;
  // Runs only when the window is still visible after the box's Enter.
  std::function<void(QWidget&)> act;
  // The main window holds every page: only the boxes of the page shown are this case's.
  bool shown_page_only = false;
  // What the other boxes hold while one takes the corpus, so that the action gets past them: the
  // box's own text when it has one, else this, else "1". kLeave keeps a box as it is.
  QHash<QString, QString> good = {};
};

// Marker looked up in fill_good; a box whose good value is this marker keeps whatever text the
// window gave it.
const QString kLeave = QStringLiteral("<leave>");

// The test parameter is the case name that selects one WindowCase from windows().
class InputCorpusTest : public OpenTableTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    OpenTableTest::SetUp();
    // The member and the goods row go in before the snapshot below, so every restored start holds
    // them; CardReplaceWindow looks up this card number.
    ASSERT_TRUE(terminal->run("insert into 会员 (卡号,姓名,消费积分) values ('8800999','李四',50)"));
    ASSERT_TRUE(terminal->run("insert into 商品 (名称,价格,数量,拼音,状态,商品类型) values ('可乐','3.00',20,'KL','0','饮料')"));
    // Every table as it is now, to start each value from the same data.
    const auto names = terminal->query("show tables");
    ASSERT_TRUE(names);
    for (const db::Row& row : names->rows) {
      const QString table = row.at(0);
      if (table.startsWith("corpus_")) continue;
      tables_ << table;
      ASSERT_TRUE(terminal->run("create table `corpus_" + table + "` as select * from `" + table + "`"));
    }
    // The hook takes the lock, as run_corpus does when it clears and reads errors_.
    db::set_error_hook([this](unsigned code, const QString& error, const QString& statement) {
      std::lock_guard lock(errors_mutex_);
      errors_.push_back({code, error, statement.left(300)});
    });
    // A message window is recorded by the text of its named label, or an empty string when it has
    // none, and accepted; any other dialog is recorded by object name and rejected, so no dialog
    // waits for a user.
    set_modal_hook([this](QDialog& dialog) {
      if (qobject_cast<MessageWindow*>(&dialog)) {
        auto* label = dialog.findChild<QLabel*>("标签EX1");
        messages_ << (label ? label->text() : QString());
        dialog.done(QDialog::Accepted);
        return int(QDialog::Accepted);
      }
      messages_ << "window " + dialog.objectName();
      dialog.done(QDialog::Rejected);
      return int(QDialog::Rejected);
    });
    // Every message box is recorded with its title and answered No.
    set_message_box_hook([this](QMessageBox& box) {
      messages_ << box.windowTitle() + ": " + box.text();
      return QMessageBox::No;
    });
  }
  // The error hook captures this, so it is cleared before the fixture goes away.
  void TearDown() override {
    db::set_error_hook({});
    clear_main_window_registrations();
    OpenTableTest::TearDown();
  }

  // Empties each snapshotted table and refills it from its copy; a failed ASSERT here returns only
  // from restore_data, and run_corpus carries on.
  void restore_data() {
    for (const QString& t : tables_)
      ASSERT_TRUE(terminal->run("delete from `" + t + "`") &&
                  terminal->run("insert into `" + t + "` select * from `corpus_" + t + "`"))
          << terminal->last_error().toStdString();
  }

  // The text boxes a user can type into, as the window shows them now.
  // Boxes on a tab not shown are boxes too.
  static std::vector<QWidget*> text_boxes(QWidget& window, bool shown_page_only) {
    // findChildren walks every descendant, so the order of boxes is what lets run_corpus find box
    // i again in a reopened window.
    std::vector<QWidget*> boxes;
    for (QWidget* w : window.findChildren<QWidget*>()) {
      // isVisibleTo is relative to the window, so a box on a hidden page is dropped only when
      // shown_page_only is set.
      if (shown_page_only && !w->isVisibleTo(&window)) continue;
      // A widget is tested against all three types; QLineEdit, QPlainTextEdit and QTextEdit are
      // unrelated classes, so each box is added at most once, and read-only boxes never are.
      if (auto* line = qobject_cast<QLineEdit*>(w); line && !line->isReadOnly()) boxes.push_back(w);
      if (auto* plain = qobject_cast<QPlainTextEdit*>(w); plain && !plain->isReadOnly()) boxes.push_back(w);
      if (auto* rich = qobject_cast<QTextEdit*>(w); rich && !rich->isReadOnly()) boxes.push_back(w);
    }
    return boxes;
  }
  // When the parent has no name either, the result is empty and the box gets no entry from the
  // good table.
  static QString box_name(QWidget* box) {
    // An editable combo box's line edit has no name of its own.
    return box->objectName().isEmpty() && box->parentWidget() ? box->parentWidget()->objectName() : box->objectName();
  }
  static QString text_of(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(box)) return rich->toPlainText();
    return {};
  }
  static void set_text(QWidget* box, const QString& value) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(value);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) plain->setPlainText(value);
    else if (auto* rich = qobject_cast<QTextEdit*>(box)) rich->setPlainText(value);
  }
  // Boxes with an entry get it, kLeave boxes are skipped, and other boxes keep their own text
  // unless it is blank, which becomes "1"; for example, the checkout amount box gets "1000".
  static void fill_good(const WindowCase& c, const std::vector<QWidget*>& boxes) {
    for (QWidget* box : boxes) {
      const QString good = c.good.value(box_name(box));
      if (good == kLeave) continue;
      if (!good.isEmpty()) set_text(box, good);
      else if (text_of(box).trimmed().isEmpty()) set_text(box, "1");
    }
  }
  // setText does not emit textEdited, so the signal is sent by hand to reach handlers that react
  // to user edits; the Return key then fires the line edit's own Enter handling. Multi-line boxes
  // get the text only.
  static void type_into(QWidget* box, const QString& value) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
      line->setText(value);
      emit line->textEdited(value);
      QTest::keyClick(line, Qt::Key_Return);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
      plain->setPlainText(value);
    } else if (auto* rich = qobject_cast<QTextEdit*>(box)) {
      rich->setPlainText(value);
    }
  }

  // Runs every value through every box of the window; returns the boxes covered.
  QStringList run_corpus(const WindowCase& c) {
    // Names of the boxes in probe order, so covered[i] names box i in every reopened window.
    QStringList covered;
    std::unique_ptr<QWidget> probe = c.open();
    if (!probe) {
      ADD_FAILURE() << c.name.toStdString() << " did not open";
      return covered;
    }
    std::vector<QWidget*> probe_boxes = text_boxes(*probe, c.shown_page_only);
    for (QWidget* b : probe_boxes) covered << box_name(b);
    // The probe is destroyed before any value runs.
    probe.reset();
    for (int i = 0; i < static_cast<int>(probe_boxes.size()); ++i) {
      for (const QString& value : corpus()) {
        restore_data();
        std::unique_ptr<QWidget> window = c.open();
        // The test owns the window: one that deletes itself on closing would be deleted twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        std::vector<QWidget*> boxes = text_boxes(*window, c.shown_page_only);
        // A reopened window with fewer boxes ends the values for this index; each later index
        // stops the same way.
        if (i >= static_cast<int>(boxes.size())) break;
        fill_good(c, boxes);
        {
          std::lock_guard lock(errors_mutex_);
          // Errors from opening and filling are dropped here, so only typing and the action are
          // judged.
          errors_.clear();
        }
        messages_.clear();
        // Three refused logins end the program: that ending is the window's answer, not a crash.
        CatchProgramEnd ending;
        try {
          type_into(boxes[static_cast<size_t>(i)], value);
          // Enter may already have closed the window, and then the action is skipped.
          if (window->isVisible()) c.act(*window);
        } catch (const ProgramEnded&) {
          messages_ << "program ended";
        }
        // Queued events run now, so errors raised by deferred work are collected before the
        // checks.
        QCoreApplication::processEvents();
        std::lock_guard lock(errors_mutex_);
        // Any collected error with one of the five codes fails, naming the window, the box and the
        // shown value.
        for (const ServerError& e : errors_)
          EXPECT_TRUE(e.code != 1064 && e.code != 1366 && e.code != 1406 && e.code != 1267 && e.code != 1271)
              << c.name.toStdString() << " / " << covered[i].toStdString() << " = " << shown(value).toStdString()
              << ": " << e.code << " " << e.error.toStdString() << "\n  " << e.statement.toStdString();
        // A refusal says so: what the server refused is never passed over in silence.
        if (!errors_.empty()) {
          // Any server error at all, of any code, needs at least one recorded message or dialog.
          EXPECT_FALSE(messages_.isEmpty()) << c.name.toStdString() << " / " << covered[i].toStdString() << " = "
                                            << shown(value).toStdString() << ": the server refused, nothing said";
        }
        // With CORPUS_VERBOSE set, prints one line per value: the box, the value, up to 120
        // characters of messages and the first error.
        if (qEnvironmentVariableIsSet("CORPUS_VERBOSE"))
          std::printf("%s = %s: %s | errors %s\n", covered[i].toUtf8().constData(), shown(value).toUtf8().constData(),
                      messages_.join(" / ").left(120).toUtf8().constData(),
                      errors_.empty() ? "none" : (QString::number(errors_.front().code) + " " + errors_.front().error.left(80)).toUtf8().constData());
        // An empty string recorded for a message window without its label fails here.
        for (const QString& m : messages_)
          EXPECT_FALSE(m.trimmed().isEmpty()) << c.name.toStdString() << ": an empty message";
        // WA_DeleteOnClose was turned off above, so close() only hides the window and reset()
        // deletes it once.
        window->close();
        window.reset();
        // A login that went through opened the main window.
        delete_program_windows();
      }
    }
    // Holds the probe's names, even when a reopened window had fewer boxes.
    return covered;
  }

  // The bill for the free table found by that name, used by CheckoutWindow.
  CheckoutBill bill() { return free_table_bill(table_of("一楼05")); }
  std::vector<WindowCase> windows();

  QStringList tables_;
  std::mutex errors_mutex_;
  std::vector<ServerError> errors_;
  QStringList messages_;
};

// findChild searches by object name at any depth; a missing button adds a failure but the test
// goes on.
void press_button(QWidget& w, const char* name) {
  if (auto* b = w.findChild<QPushButton*>(name)) b->click();
  else ADD_FAILURE() << "no button " << name;
}

// The windows, each with its main action.
std::vector<WindowCase> InputCorpusTest::windows() {
  // Runs each time the cases are built, before any window opens.
  register_program_hooks();
  return {
      {"CheckoutWindow", [this] { auto w = std::make_unique<CheckoutWindow>(bill()); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "收银按钮"); }, false, {{"结算_金额编辑框", "1000"}, {"读卡编辑框", kLeave}}},
      {"SecondConsumptionWindow", [this] { auto w = std::make_unique<SecondConsumptionWindow>(pending_order()); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "收银按钮"); }, false, {{"结算_金额编辑框", "1000"}, {"读卡编辑框", kLeave}}},
      {"ClearTableWindow", [this] { auto w = std::make_unique<ClearTableWindow>(clearing_order()); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "按钮EX7"); }},
      {"TableOrderWindow", [this] {
         // Set before the table is selected and the window built, so the new window starts from
         // these prices.
         state().period_prices = {"48", "58", "28"};
         EXPECT_TRUE(select_floor_table(table_of("一楼05")));
         auto w = std::make_unique<TableOrderWindow>(); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "后结算_开台按钮"); }, false,
       {{"后结算_拼音编辑框", kLeave}, {"后结算_本次消费编辑框", kLeave}, {"后结算_押金编辑框", kLeave}}},
      {"QuantityPadWindow", [] { auto w = std::make_unique<QuantityPadWindow>(); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "按钮EX1"); }},
      {"JournalEntryWindow", [] { auto w = std::make_unique<JournalEntryWindow>([] {}); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "日记账_添加按钮"); }, false, {{"日记账_摘要编辑框", "买菜"}}},
      {"CardReplaceWindow", [this] {
         // The id of the member inserted in SetUp.
         const qint64 id = first_value(*terminal, "select id from 会员 where 卡号='8800999'").toLongLong();
         auto w = std::make_unique<CardReplaceWindow>(id, "8800999"); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "写卡按钮"); }, false, {{"原卡号编辑框", "8800999"}, {"新卡号编辑框", "8800777"}}},
      {"LoginWindow", [] { auto w = std::make_unique<LoginWindow>(); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { press_button(w, "登录按钮"); }, false, {{"组合框_帐户", "admin"}}},
      {"SettingsWindow", [] { auto w = std::make_unique<SettingsWindow>("xtsz"); w->show(); return std::unique_ptr<QWidget>(std::move(w)); },
       [](QWidget& w) { w.close(); }, false,
       {{"设置_中午开始编辑框", "11"}, {"设置_中午结束编辑框", "14"}, {"设置_夜晚开始编辑框", "17"},
        {"设置_夜晚结束编辑框", "21"}, {"设置_用户名编辑框", kLeave}, {"设置_密码编辑框", kLeave}}},
      {"MainWindow members page", [] { return main_window_page(MainPage::Members); },
       [](QWidget& w) { MembersPage::of(static_cast<MainWindow&>(w))->on_members_toolbar_clicked(1); }, true,
       {{"会员_生日编辑框", "2000-01-01"}, {"会员_查询编辑框", kLeave}}},
      {"MainWindow goods page", [] { return main_window_page(MainPage::Goods); },
       [](QWidget& w) { GoodsPage::of(static_cast<MainWindow&>(w))->on_goods_toolbar_clicked(2); }, true,
       {{"商品_名称编辑框", "雪碧"}, {"商品_查询编辑框", kLeave}}},
      {"MainWindow table administration page", [] { return main_window_page(MainPage::Tables); },
       [](QWidget& w) { TableAdminPage::of(static_cast<MainWindow&>(w))->on_table_admin_toolbar_clicked(1); }, true},
      {"MainWindow bills page", [] { return main_window_page(MainPage::Bills); }, [](QWidget& w) { press_button(w, "账单_查询按钮"); }, true},
      {"MainWindow journal page", [] { return main_window_page(MainPage::Journal); }, [](QWidget& w) { press_button(w, "日记账_查询按钮"); }, true},
      {"MainWindow lottery page", [] { return main_window_page(MainPage::Lottery); }, [](QWidget& w) { press_button(w, "中奖按钮"); }, true},
  };
}

// The case list is built anew in every parameter's test; only the case whose name matches runs,
// and a name with no case fails.
TEST_P(InputCorpusTest, EveryTextBoxTakesTheCorpus) {
  for (const WindowCase& c : windows()) {
    if (c.name != GetParam()) continue;
    const QStringList covered = run_corpus(c);
    EXPECT_FALSE(covered.isEmpty()) << c.name.toStdString() << " has no text box";
    std::printf("%s: %s\n", c.name.toUtf8().constData(), covered.join(", ").toUtf8().constData());
    return;
  }
  FAIL() << "no window " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Windows, InputCorpusTest,
                         ::testing::Values("CheckoutWindow", "SecondConsumptionWindow", "ClearTableWindow",
                                           "TableOrderWindow",
                                           "QuantityPadWindow", "JournalEntryWindow", "CardReplaceWindow",
                                           "LoginWindow", "SettingsWindow", "MainWindow members page",
                                           "MainWindow goods page", "MainWindow table administration page",
                                           "MainWindow bills page", "MainWindow journal page",
                                           "MainWindow lottery page"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // googletest test names may not hold spaces, so each space becomes an
                           // underscore.
                           return QString(info.param).replace(' ', '_').toStdString();
                         });

// A failing statement reaches the hook once, with its code and whole statement, and a statement
// that succeeds does not reach it.
TEST(ServerErrorHook, HearsEveryErrorWithItsStatement) {
  TestDatabase database;
  auto conn = database.connect();
  std::vector<ServerError> heard;
  db::set_error_hook([&](unsigned code, const QString& error, const QString& statement) {
    heard.push_back({code, error, statement});
  });
  EXPECT_FALSE(conn->run("select * from no_such_table"));
  EXPECT_TRUE(conn->run("select 1"));
  // Cleared before the checks, so an early return from a failed ASSERT leaves no hook holding a
  // reference to heard.
  db::set_error_hook({});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front().code, 1146u);
  EXPECT_EQ(heard.front().statement, "select * from no_such_table");
}

}  // namespace
