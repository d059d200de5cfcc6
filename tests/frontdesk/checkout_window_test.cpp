/*
 * Tests CheckoutWindow, the dialog that collects payment on a table's bill. It derives the
 * receivable and the change from the total, deposit, discount, rounding and dropping of small
 * change, and looks up a member by a typed or read card number. collect_checkout then writes the
 * bill, table, shift, member and refresh rows. The fixture seeds one open table with its bill, one
 * member card, a recording printer and an in-memory card reader, and each test checks both the
 * widgets and the rows read back. Refusals, a stale bill, a print failure and a lost COMMIT must
 * each write nothing, or exactly what the server holds.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "commit_forwarder.h"
#include "core/state/card_reader_calls.h"
#include "frontdesk/payment/checkout_window.h"
#include "frontdesk/stores/front_desk_state.h"
#include "memory_card_reader.h"
#include "program_fixture.h"
#include "receipt_printer.h"
#include "ui_CheckoutWindow.h"
#include "widget_helpers.h"

namespace {

// The serial shared by the table row, the bill row and bill(), so every write can be matched by
// serial.
const QString kSerial = "20261212183005";

// The program logged in as admin, a table with its open bill (238.00, deposit 100.00), a
// member with a card, a recording printer and an in-memory card reader.
class CheckoutWindowTest : public ProgramTest {
 protected:
  // The bill starts uncollected, with 结算 '0' (read back as '1' once collected), a deposit of
  // 100.00 against 238.00 in cash consumption.
  void SetUp() override {
    ProgramTest::SetUp();
    login_as("admin");
    db::Connection& c = *state().db_connection;
    ASSERT_TRUE(c.run("insert into 桌台 (桌号,区位,状态,时间,流水) values ('一楼03','一区','使用中',"
                      "'2026年12月12日18时30分05秒',?)",
                      {kSerial}));
    table_id = first_value(c, "select 编号 from 桌台");
    ASSERT_TRUE(c.run("insert into 账单 (流水,桌号,人次,押金,现金消费,操作员,交班状态,时间,结算) "
                      "values (?,'一楼03','3','100.00','238.00','admin','0','2026-12-12','0')",
                      {kSerial}));
    ASSERT_TRUE(c.run("insert into 会员 (卡号,姓名,消费积分,消费次数) values ('8800123','张三',10.50,3)"));
    SettingsRecord& s = state().settings_row;
    // Pay-after mode, in which the deposit is handed back against the total: 238.00 − 100.00 gives
    // a receivable of 138.00.
    s.消费模式 = "后结算";
    s.打印 = "是|2|否|1|否|1";
    // The printer fills each $field$ and splits lines at \r\n; for example, the first test's first
    // page comes out as "一楼03 124.00" and "实收130 找零6".
    s.模板 = "$桌号$ $应收金额$\r\n实收$实收金额$ 找零$找零金额$";
    // The fixture keeps a raw pointer while the front-desk state owns the printer, so the pointer
    // is valid only while the state holds it.
    auto recording = std::make_unique<RecordingReceiptPrinter>();
    printer = recording.get();
    front_desk_state().receipt_printer = std::move(recording);
    // The reader is shared with set_card_reader so the test can put cards in and break the reader
    // while the window uses it.
    reader = std::make_shared<MemoryCardReader>();
    set_card_reader(reader);
    state().card_reader_handle = reader->open();
  }

  // Mirrors the seeded rows: the same table, serial, total, deposit and person count.
  CheckoutBill bill() const {
    CheckoutBill b;
    b.labels.table_name = "一楼03";
    b.labels.serial = kSerial;
    b.labels.total = "238.00";
    b.labels.deposit = "100.00";
    b.table_id = table_id;
    b.person_count = "3";
    b.period_prices = {"28", "38", "18"};
    return b;
  }
  std::unique_ptr<CheckoutWindow> open_window(const CheckoutBill& b) {
    auto w = std::make_unique<CheckoutWindow>(b);
    w->show();
    return w;
  }
  void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Digits, "." and "<" (the backspace key) on the window's keypad.
  void type_on_keypad(CheckoutWindow& w, const QString& keys) {
    for (QChar k : keys) {
      const QString name = k == '.' ? "点按钮" : k == '<' ? "清除按钮" : QString("按钮") + k;
      click(control<QPushButton>(&w, name));
    }
  }
  // The first column of the first row, read on the fixture's connection.
  QString value(const QString& sql) { return first_value(*state().db_connection, sql); }

  QString table_id;
  RecordingReceiptPrinter* printer = nullptr;
  std::shared_ptr<MemoryCardReader> reader;
};

}  // namespace

TEST_F(CheckoutWindowTest, AfterTheMealDiscountRoundKeypadMemberAndEnterCollectOnce) {
  // A member id left over from an earlier checkout must be cleared when the window opens.
  front_desk_state().checkout_member_id = "99";  // left over from an earlier checkout
  auto w = open_window(bill());
  Ui::CheckoutWindow* f = w->form();
  EXPECT_EQ(w->windowTitle(), "【消费结算】窗口");
  EXPECT_EQ(front_desk_state().checkout_member_id, "") << "the member belongs to one checkout";
  EXPECT_EQ(f->标签EX5->text(), "【 一楼03 】");
  EXPECT_EQ(f->标签EX6->text(), "合计：          返还押金：          应收：          找零：");
  EXPECT_EQ(f->金额标签EX2->text(), "238.00");
  EXPECT_EQ(f->结算押金标签->text(), "100.00");
  // Total 238.00 minus deposit 100.00 gives a receivable of 138.00.
  EXPECT_EQ(f->结算应收标签->text(), "138.00");
  EXPECT_EQ(f->标签EX10->text(), "138.00");
  // Eleven discount entries, with index 0 meaning no discount.
  EXPECT_EQ(f->打折组合框->count(), 11);
  EXPECT_EQ(f->打折组合框->currentText(), "不打折");

  // Index 2 is 9.0折, as the remark below records: 138.00 × 0.9 = 124.20, so the discount applies
  // to the receivable after the deposit.
  f->打折组合框->setCurrentIndex(2);
  EXPECT_EQ(f->结算应收标签->text(), "124.20");
  EXPECT_EQ(f->标签EX10->text(), "124.20");
  // Traced: a backspace on the empty box, then 1, 3 and ".", a backspace that removes the ".",
  // then 0, giving "130"; 130 − 124.20 = 5.8, shown without trailing zeros.
  type_on_keypad(*w, "<13.<0");
  EXPECT_EQ(f->结算_金额编辑框->text(), "130");
  EXPECT_EQ(f->找零标签->text(), "5.8");
  // Rounding turns 124.20 into 124.00, and the change is recomputed as 130 − 124 = 6.
  click(f->四舍五入按钮);
  EXPECT_EQ(f->结算应收标签->text(), "124.00");
  EXPECT_EQ(f->找零标签->text(), "6") << "the change follows the receivable";

  // The card box's hint goes when the cashier enters it; a lookup without a row keeps nothing.
  EXPECT_EQ(f->读卡编辑框->text(), "请读卡或输入会员卡号");
  // Focus arrives through the event loop, hence the wait; focusing the box clears its hint text.
  f->读卡编辑框->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return f->读卡编辑框->hasFocus(); }, 5000));
  EXPECT_EQ(f->读卡编辑框->text(), "");
  f->读卡编辑框->setText("8800123");
  click(f->查询按钮);
  EXPECT_EQ(f->姓名标签->text(), "张三");
  EXPECT_EQ(f->积分标签->text(), "10.50");
  answers->expect_message("抱歉没有找到该会员！");
  // This quote-laden text is looked up like any other card number, matches no row, and leaves the
  // earlier member in place.
  f->读卡编辑框->setText("' or ''='");
  click(f->查询按钮);
  EXPECT_EQ(f->姓名标签->text(), "张三") << "the member found before stays";

  // A release without its press (the Enter that confirmed a message above) does nothing.
  QTest::keyRelease(f->结算_金额编辑框, Qt::Key_Return);
  EXPECT_FALSE(w->collected());
  answers->expect_message("操作成功!实收:130  应收:124.00  找零:6");
  // Two Enter presses, yet one success message and one shift row: once collected, a second Enter
  // does nothing.
  QTest::keyClick(f->结算_金额编辑框, Qt::Key_Return);
  QTest::keyClick(f->结算_金额编辑框, Qt::Key_Return);
  answers->verify();
  EXPECT_TRUE(w->collected());
  EXPECT_EQ(w->result(), QDialog::Accepted);
  EXPECT_EQ(value("select 结算 from 账单"), "1");
  EXPECT_EQ(value("select 现金消费 from 账单"), "124.00");
  // The remark records the receivable before the discount, the amount paid, the change, the
  // discounted amount and the discount rate.
  EXPECT_EQ(value("select 备注 from 账单"),
            "应收：138.00 | 顾客实付：130.00 | 找零：6.00 |  优惠后：124.00 |  打折标准：9.0折");
  EXPECT_EQ(value("select 状态 from 桌台"), "虚席以待");
  EXPECT_EQ(value("select count(*) from 交班"), "1");
  EXPECT_EQ(value("select 操作员 from 交班"), "admin");
  // Points grow by the amount collected (10.50 + 124.00 = 134.50), and the visit count goes from 3
  // to 4.
  EXPECT_EQ(value("select 消费积分 from 会员"), "134.50");
  EXPECT_EQ(value("select 消费次数 from 会员"), "4");
  EXPECT_EQ(value("select 刷新 from 刷新"), "2");
  // Two pages are printed; the first one is the template filled with the table, the rounded
  // receivable, the amount received and the change.
  ASSERT_EQ(printer->pages().size(), 2);
  EXPECT_EQ(printer->pages()[0], QStringList({"一楼03 124.00", "实收130 找零6"}));
}

// The change is what goes back to the guest: nothing before the cashier has typed what was
// received, whatever the discount, rounding or dropping of small change; then received minus
// the receivable shown. Zero and every other change are shown in one format, the plain number.
TEST_F(CheckoutWindowTest, TheChangeStartsAtZeroAndFollowsTheAmountReceived) {
  // Worked for 后结算: 300 − 124.00 = 176 with the discount, and 300 − 138.00 = 162 without it; for
  // 先结算 the same 300 gives 76 and 62 (300 − 238.00).
  struct Case {
    const char* mode;
    const char* change_of_300;            // against 238 − 100 at 9.0折, rounded: 124.00 (+ 100 paying first)
    const char* change_without_discount;  // against 138.00 or 238.00
  } cases[] = {{"后结算", "176", "162"}, {"先结算", "76", "62"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    state().settings_row.消费模式 = c.mode;
    auto w = open_window(bill());
    Ui::CheckoutWindow* f = w->form();
    EXPECT_EQ(f->找零标签->text(), "0") << "at opening";
    f->打折组合框->setCurrentIndex(2);
    EXPECT_EQ(f->找零标签->text(), "0") << "after a discount";
    click(f->四舍五入按钮);
    EXPECT_EQ(f->找零标签->text(), "0") << "after rounding";
    // Dropping small change after rounding still shows no change while nothing has been received.
    click(f->抹零按钮);
    EXPECT_EQ(f->找零标签->text(), "0") << "after dropping small change";
    type_on_keypad(*w, "300");
    EXPECT_EQ(f->找零标签->text(), c.change_of_300);
    // Removing the discount recomputes the change against the new receivable, not the one in force
    // when the amount was typed.
    f->打折组合框->setCurrentIndex(0);
    EXPECT_EQ(f->找零标签->text(), c.change_without_discount)
        << "a change shown against an older receivable would hand back the wrong amount";
    // Three backspaces empty "300", and the change goes back to 0 instead of a negative figure.
    type_on_keypad(*w, "<<<");
    EXPECT_EQ(f->找零标签->text(), "0") << "the amount taken away again";
  }
}

TEST_F(CheckoutWindowTest, RefusalsWriteNothing) {
  auto w = open_window(bill());
  Ui::CheckoutWindow* f = w->form();
  // An empty amount and 137 (a full yuan short of 138.00) get the wrong-amount message; text, a
  // unit suffix or three decimals get the format message.
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {{"", "您收的金额不对把，请核对！"},
               {"137", "您收的金额不对把，请核对！"},
               {"abc", "顾客实付请填写不小于0的金额，最多两位小数"},
               {"200元", "顾客实付请填写不小于0的金额，最多两位小数"},
               {"150.005", "顾客实付请填写不小于0的金额，最多两位小数"}};
  for (const Case& c : cases) {
    f->结算_金额编辑框->setText(c.typed);
    answers->expect_message(c.message);
    click(f->收银按钮);
    answers->verify();
  }
  // Less than a yuan short passes, but not before the change is checked against the receivable
  // shown now: a discount taken back after typing makes the same amount short again.
  f->打折组合框->setCurrentIndex(10);
  f->结算_金额编辑框->setText("68.5");
  EXPECT_EQ(f->找零标签->text(), "-0.5");
  f->打折组合框->setCurrentIndex(0);
  answers->expect_message("您收的金额不对把，请核对！");
  click(f->收银按钮);
  answers->verify();
  EXPECT_FALSE(w->collected());
  EXPECT_EQ(value("select 结算 from 账单"), "0");
  EXPECT_TRUE(printer->pages().isEmpty());

  // An empty amount on a receivable below one yuan.
  CheckoutBill small = bill();
  // Total 100.50 less the 100.00 deposit leaves a receivable of 0.50, and an empty amount there
  // gets 请输入金额 instead of the wrong-amount message.
  small.labels.total = "100.50";
  auto w2 = open_window(small);
  answers->expect_message("请输入金额");
  click(w2->form()->收银按钮);
  answers->verify();
}

TEST_F(CheckoutWindowTest, AStaleWindowIsRefusedAndStaysOpenWithoutPrinting) {
  auto w = open_window(bill());
  // Another terminal collects the same bill first.
  auto other = database->connect();
  CheckoutAmounts a(ConsumptionMode::PayLater, Money::from_text("238"), Money::from_text("100"));
  CheckoutPayment pay;
  pay.receivable = "138.00";
  pay.now = QDateTime::currentDateTime();
  ASSERT_EQ(collect_checkout(*other, ConsumptionMode::PayLater, bill(), pay).outcome, db::Outcome::Done);

  // The window still shows the bill as open, but its row has already been collected through the
  // other connection.
  w->form()->结算_金额编辑框->setText("200");
  answers->expect_message_starting("结算被拒绝：");
  click(w->form()->收银按钮);
  answers->verify();
  EXPECT_FALSE(w->collected());
  EXPECT_TRUE(w->isVisible());
  // The single shift row is the other connection's; the refused window added none.
  EXPECT_EQ(value("select count(*) from 交班"), "1");
  EXPECT_TRUE(printer->pages().isEmpty());
}

TEST_F(CheckoutWindowTest, APrintFailureIsShownAfterThePaymentIsKept) {
  // An empty printer list leaves nothing to print to.
  printer->set_printers({});
  auto w = open_window(bill());
  w->form()->结算_金额编辑框->setText("138");
  // The order matters: the payment is confirmed and kept first, and only then is the print failure
  // shown.
  answers->expect_message("操作成功!实收:138  应收:138.00  找零:0").expect_message(kNoPrinterMessage);
  click(w->form()->收银按钮);
  answers->verify();
  EXPECT_TRUE(w->collected());
  EXPECT_EQ(value("select 结算 from 账单"), "1");
}

TEST_F(CheckoutWindowTest, CardReadFindsTheMemberAndTellsNoCardAndBrokenReaderApart) {
  auto w = open_window(bill());
  Ui::CheckoutWindow* f = w->form();
  // With no card present the window asks for one, and the reader does not beep.
  answers->expect_message("请放卡");
  click(f->读卡按钮);
  answers->verify();
  EXPECT_TRUE(reader->beeps().isEmpty());

  // A broken reader with a card in it gets a separate message from the no-card case.
  reader->set_broken(true);
  reader->put_card();
  answers->expect_message("读卡失败，请检查读卡器！");
  click(f->读卡按钮);
  answers->verify();
  reader->set_broken(false);

  // A zero-filled card of kCardBlockCount blocks, with the 7-digit number written at the start of
  // block kCardNumberBlock.
  QByteArray card(kCardBlockSize * kCardBlockCount, '\0');
  card.replace(kCardNumberBlock * kCardBlockSize, 7, "8800123");
  reader->put_card(card);
  click(f->读卡按钮);
  // A successful read beeps once, fills the card box and looks the member up without the query
  // button.
  EXPECT_EQ(reader->beeps(), QList<int>({20}));
  EXPECT_EQ(f->读卡编辑框->text(), "8800123");
  EXPECT_EQ(f->姓名标签->text(), "张三");
  EXPECT_FALSE(front_desk_state().checkout_member_id.isEmpty());
}

TEST_F(CheckoutWindowTest, PayingFirstChargesTheWholeTotalAndClaimsTheFreeTable) {
  // Pay-first mode with no bill yet and the table free, so collecting has to create the charge and
  // claim the table.
  state().settings_row.消费模式 = "先结算";
  db::Connection& c = *state().db_connection;
  ASSERT_TRUE(c.run("delete from 账单"));
  ASSERT_TRUE(c.run("update 桌台 set 状态='虚席以待',流水='',时间='100年1月1日'"));
  auto w = open_window(bill());
  Ui::CheckoutWindow* f = w->form();
  EXPECT_EQ(w->mode(), ConsumptionMode::PayFirst);
  // In this mode the label reads 押金金额, and the receivable is the whole 238.00.
  EXPECT_EQ(f->标签EX6->text(), "合计：          押金金额：          应收：          找零：");
  EXPECT_EQ(f->结算应收标签->text(), "238.00");
  EXPECT_EQ(f->标签EX10->text(), "238.00");
  // 238.00 has no small change, so dropping it changes nothing.
  click(f->抹零按钮);
  EXPECT_EQ(f->结算应收标签->text(), "238.00");
  type_on_keypad(*w, "300");
  answers->expect_message("操作成功!实收:300  应收:238.00  找零:62");
  click(f->收银按钮);
  answers->verify();
  EXPECT_TRUE(w->collected());
  EXPECT_EQ(value("select 结算 from 账单"), "1");
  EXPECT_EQ(value("select 现金消费 from 账单"), "238.00");
  EXPECT_EQ(value("select 状态 from 桌台"), "使用中");
  EXPECT_EQ(value("select 流水 from 桌台"), kSerial);
  EXPECT_EQ(printer->pages().size(), 2);
}

TEST_F(CheckoutWindowTest, OpenedModallyOverTheOrderWindowItTellsWhetherItCollected) {
  QDialog order_window;
  // Closing the dialog ends it as Rejected, so open_checkout_window reports that nothing was
  // collected.
  answers->expect_dialog("CheckoutWindow", [](QDialog& d) { return d.close() ? QDialog::Rejected : -1; });
  EXPECT_FALSE(open_checkout_window(bill(), &order_window));
  EXPECT_EQ(value("select 结算 from 账单"), "0") << "closing the checkout writes nothing";

  // The handler runs the collect slot itself and returns the dialog's result, which
  // open_checkout_window turns into true.
  answers->expect_dialog("CheckoutWindow", [this, &order_window](QDialog& d) {
    auto& w = static_cast<CheckoutWindow&>(d);
    EXPECT_EQ(w.parentWidget(), &order_window);
    w.form()->结算_金额编辑框->setText("138");
    answers->expect_message("操作成功!实收:138  应收:138.00  找零:0");
    w.on_checkout_collect_clicked();
    return w.result();
  });
  EXPECT_TRUE(open_checkout_window(bill(), &order_window));
  answers->verify();
}

// The till's connection loses the COMMIT's answer or the COMMIT itself: the window says what the
// books hold, prints only what was collected, and says "unknown" only when it cannot read back.
TEST_F(CheckoutWindowTest, ALostCommitIsToldAsTheBooksHoldItAndPrintsOnlyWhenCollected) {
  // AnswerAfterServer commits on the server but the reply never arrives; StatementBeforeServer
  // never reaches the server; with the server also out of reach, the window cannot read the result
  // back.
  struct Case {
    CommitForwarder::Loss loss;
    bool server_out_of_reach;
    const char* message_start;
    bool collected;
  } cases[] = {
      {CommitForwarder::Loss::AnswerAfterServer, false, "操作成功!实收:138", true},
      {CommitForwarder::Loss::StatementBeforeServer, false, "结算失败，没有写入任何数据：", false},
      {CommitForwarder::Loss::AnswerAfterServer, true, "结算结果未知：", false},
  };
  // The forwarder relays between the connection and the test server's port, so it can drop the
  // COMMIT statement or its answer.
  CommitForwarder forwarder(test_server_params().port);
  db::ConnectParams p = database->params();
  p.port = forwarder.port();
  p.read_back_timeout = 1;
  // The direct connection is set aside to reset and inspect the rows, while the window uses a
  // connection that goes through the forwarder.
  std::unique_ptr<db::Connection> direct = std::move(state().db_connection);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message_start);
    ASSERT_TRUE(direct->run("update 账单 set 结算='0' where 流水=?", {kSerial}));
    ASSERT_TRUE(direct->run("update 桌台 set 状态='使用中',流水=? where 编号=?", {kSerial, table_id}));
    ASSERT_TRUE(direct->run("delete from 交班"));
    printer->clear();
    state().db_connection = db::Connection::open(p);
    ASSERT_TRUE(state().db_connection);
    // Armed for this case only: the chosen loss applies to the next COMMIT, optionally with the
    // server made unreachable.
    forwarder.arm(c.loss, "COMMIT", c.server_out_of_reach);
    auto w = open_window(bill());
    w->form()->结算_金额编辑框->setText("138");
    answers->expect_message_starting(c.message_start);
    click(w->form()->收银按钮);
    answers->verify();
    // Releases the held traffic so the next case starts with a working link.
    forwarder.admit();
    EXPECT_EQ(w->collected(), c.collected);
    EXPECT_EQ(printer->pages().size(), c.collected ? 2 : 0);
    // A shift row exists whenever the server received the COMMIT, even in the case where the
    // window could only say the result was unknown.
    EXPECT_EQ(first_value(*direct, "select count(*) from 交班"), c.loss == CommitForwarder::Loss::AnswerAfterServer ? "1" : "0");
  }
  state().db_connection = std::move(direct);
}
