/*
 * Drives the members page and the card replacement dialog against a FlakyCardReader and the test
 * database. The checks confirm that a member row and the card blocks change together, or that
 * neither changes. Each test opens the page before touching the form and queues the expected boxes
 * on answers before the click that raises them. It then checks the row through value and the card
 * through card_block. CardReplaceTest seeds members 123 and 900 and puts a blank card in the
 * reader, so each replacement case starts from the same two numbers.
 */
#include <QLineEdit>
#include <QPushButton>

#include "backoffice/members/card_replace_window.h"
#include "members_fixture.h"

namespace {

// Pads the Latin-1 text with zero bytes up to kCardBlockSize so it equals a whole block read back
// from the card; block("5001") is the four digits followed by kCardBlockSize-4 zero bytes.
QByteArray block(const QString& text) { return text.toLatin1().leftJustified(kCardBlockSize, '\0'); }

class MembersCardTest : public MembersWindowTest {
 protected:
  void type_member(const QString& card, const QString& name = "新会员") {
    f()->会员_卡号编辑框->setText(card);
    f()->会员_姓名编辑框->setText(name);
  }
  // Cuts block n out of the card image, bytes n*kCardBlockSize up to the next kCardBlockSize, so
  // block 2 starts at 2*kCardBlockSize. With no card present it returns an empty array, which
  // never equals a padded block.
  QByteArray card_block(int n) { return reader->card() ? reader->card()->mid(n * kCardBlockSize, kCardBlockSize) : QByteArray(); }
};

TEST_F(MembersCardTest, IssuingWritesBothBlocksAfterTheRowIsSaved) {
  open_page();
  // open_page waits for the reader's start-up worker to leave Loading, so the issue below runs
  // against a reader that has already reported Ready.
  ASSERT_EQ(state().card_reader_state, CardReaderState::Ready);
  reader->put_card();
  type_member("5001");
  answers->expect_message("添加成功");
  press(1);
  // After the add, both block 9 and block 2 hold the padded card number.
  EXPECT_EQ(card_block(9), block("5001"));
  EXPECT_EQ(card_block(2), block("5001"));
  // The new row starts with zero counters and the fixed clock's day.
  EXPECT_EQ(value("select concat_ws('|',消费次数,消费积分,已兑积分,注册时间) from 会员 where 卡号='5001'"), "0|0.00|0.00|2026-12-12");
  // Two beeps in this order for an issued card; the no-card test below expects only the first of
  // them.
  EXPECT_EQ(reader->beeps(), QList<int>({10, 20}));
}

TEST_F(MembersCardTest, NothingIsWrittenWhenTheReaderCannotTakeTheCard) {
  struct Case {
    const char* name;
    CardReaderState reader_state;
    bool card;
    bool broken;
    const char* message;  // none: the click does nothing
  } cases[] = {
      {"loading", CardReaderState::Loading, true, false, nullptr},
      {"failed start", CardReaderState::Failed, true, false, "读卡器初始化失败！"},
      {"no card", CardReaderState::Ready, false, false, "请放卡！"},
      {"broken reader", CardReaderState::Ready, true, true, "读卡器读写失败，请检查读卡器和卡片后再试！"},
  };
  open_page();
  // All cases share one page, and each must leave no row and no write. A refused click therefore
  // carries nothing into the next case.
  for (const Case& c : cases) {
    state().card_reader_state = c.reader_state;
    if (c.card) reader->put_card(); else reader->remove_card();
    reader->set_broken(c.broken);
    type_member("5001");
    // A null message queues no box, so verify also proves that the loading case shows nothing.
    if (c.message) answers->expect_message(c.message);
    press(1);
    answers->verify();
    EXPECT_EQ(value("select count(*) from 会员"), "0") << c.name;
    EXPECT_EQ(reader->writes, 0) << c.name;
  }
}

TEST_F(MembersCardTest, TheNoCardOptionNeverTouchesTheReader) {
  open_page();
  state().card_reader_state = CardReaderState::Failed;
  // The reader is both failed and broken, so the add can only succeed if the ticked no-card box
  // keeps the page away from the reader.
  reader->set_broken(true);
  f()->无卡_选择框->click();
  type_member("5001");
  answers->expect_message("添加成功");
  press(1);
  EXPECT_EQ(value("select count(*) from 会员 where 卡号='5001'"), "1");
  EXPECT_EQ(reader->writes, 0);
  EXPECT_EQ(reader->beeps(), QList<int>({10}));
}

// Each round fails the next block write once. Answering Yes retries and writes the card, while No
// leaves it blank and explains how to write it later. Either way, exactly one row exists for the
// number, so the row is saved before the card and is not inserted again on retry.
TEST_F(MembersCardTest, AFailedWriteAfterSavingKeepsOneRowAndMayBeRetried) {
  open_page();
  for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    const QString number = answer == QMessageBox::Yes ? "5001" : "5002";
    reader->put_card();
    reader->failing_writes = 1;
    type_member(number);
    answers->expect_box("注意：", answer);
    if (answer == QMessageBox::Yes)
      answers->expect_message("添加成功");
    else
      answers->expect_message("卡没有写入：以后请用“换卡补卡”给该会员写卡。");
    press(1);
    answers->verify();
    // The question box must name the card number being issued.
    EXPECT_TRUE(answers->boxes.last().contains("卡号 " + number)) << answers->boxes.last().toStdString();
    EXPECT_EQ(value("select count(*) from 会员 where 卡号=?", {number}), "1");
    // After No, block 2 stays as put_card left it, kCardBlockSize zero bytes.
    EXPECT_EQ(card_block(2), answer == QMessageBox::Yes ? block(number) : QByteArray(kCardBlockSize, '\0'));
  }
  EXPECT_EQ(value("select count(*) from 会员"), "2");
}

TEST_F(MembersCardTest, ReadingACardFindsItsMember) {
  ASSERT_TRUE(conn().run("insert into 会员 set 卡号='777', 姓名='老王', 消费积分=30"));
  ASSERT_TRUE(conn().run("insert into 会员 set 卡号='778', 姓名='老李'"));
  open_page();
  // The first click finds no card and only asks for one. The second reads a card whose first two
  // blocks are zero and whose block 2 holds 777.
  answers->expect_message("请放卡");
  f()->会员_读卡按钮->click();
  reader->put_card(QByteArray(2 * kCardBlockSize, '\0') + block("777"));
  f()->会员_读卡按钮->click();
  // Reading narrows the list to the one matching member, while the count label still counts both
  // members.
  EXPECT_EQ(list_row_count(list()), 1);
  EXPECT_EQ(f()->会员_姓名编辑框->text(), "老王");
  EXPECT_EQ(f()->会员_消费积分编辑框->text(), "30.00");
  EXPECT_EQ(f()->会员数标签->text(), "共有会员数量【 2 】人");
  // A number no member has empties the list.
  reader->put_card(QByteArray(2 * kCardBlockSize, '\0') + block("999"));
  f()->会员_读卡按钮->click();
  EXPECT_EQ(list_row_count(list()), 0);
  EXPECT_EQ(reader->beeps(), QList<int>({10, 20, 20}));
}

// ---- card replacement ----

class CardReplaceTest : public MembersCardTest {
 protected:
  // Seeds member 123, keeping its id for the dialog, and 900 as a number already taken. It also
  // sets state's reader handle to the memory reader's handle before any dialog is built.
  void SetUp() override {
    MembersCardTest::SetUp();
    ASSERT_TRUE(conn().run("insert into 会员 set 卡号='123', 姓名='张三', 消费积分=88"));
    id = static_cast<std::int64_t>(conn().insert_id());
    ASSERT_TRUE(conn().run("insert into 会员 set 卡号='900', 姓名='李四'"));
    state().card_reader_handle = MemoryCardReader::kHandle;
    reader->put_card();
  }
  // Fills both number boxes by object name and clicks the write button, as a user would.
  static void write(CardReplaceWindow& w, const QString& old_number, const QString& new_number) {
    w.findChild<QLineEdit*>("原卡号编辑框")->setText(old_number);
    w.findChild<QLineEdit*>("新卡号编辑框")->setText(new_number);
    w.findChild<QPushButton*>("写卡按钮")->click();
  }
  // Card numbers in id order joined by commas, so a single string shows which row holds which
  // number.
  QString numbers() { return value("select group_concat(卡号 order by id) from 会员"); }
  std::int64_t id = 0;
};

TEST_F(CardReplaceTest, RefusalsChangeNeitherMemberNorCard) {
  struct Case {
    const char* old_number;
    const char* new_number;
    bool card;
    const char* message;
  } cases[] = {
      {"", "800", true, "请输入原卡号！"},
      {"123", "", true, "请输入新卡号！"},
      {"123", "12345678901234567", true, "卡号太长：最多16个字节（一个汉字算2个字节），请重新输入！"},
      {"123", "900", true, "新卡号已存在，请检查输入的卡号是否正确！"},
      {"123", "800", false, "请放卡！"},
      {"555", "800", true, "换卡失败，请重新操作！\n原卡号不是该会员的卡号，或该会员已被注销"},   // an old number no member has
      {"0123", "800", true, "换卡失败，请重新操作！\n原卡号不是该会员的卡号，或该会员已被注销"},  // compared as text
  };
  // Each case builds a fresh dialog for member id with 123 shown as its old number. A refusal must
  // keep the dialog open, leave both numbers unchanged and write no block.
  for (const Case& c : cases) {
    CardReplaceWindow w(id, "123");
    w.show();
    if (c.card) reader->put_card(); else reader->remove_card();
    answers->expect_message(c.message);
    write(w, c.old_number, c.new_number);
    answers->verify();
    EXPECT_TRUE(w.isVisible()) << c.message;
    EXPECT_EQ(numbers(), "123,900") << c.message;
    EXPECT_EQ(reader->writes, 0) << c.message;
  }
}

TEST_F(CardReplaceTest, TheNewNumberGoesOntoTheCardAndIntoTheRow) {
  CardReplaceWindow w(id, "123");
  w.show();
  EXPECT_EQ(w.windowTitle(), "补卡换卡");
  EXPECT_EQ(w.findChild<QLineEdit*>("原卡号编辑框")->text(), "123");
  EXPECT_TRUE(w.findChild<QLineEdit*>("新卡号编辑框")->text().isEmpty());
  // 按钮EX1 fills the new number from the fixed clock: 2026-12-12 10:20:30 gives 20261212102030.
  w.findChild<QPushButton*>("按钮EX1")->click();
  EXPECT_EQ(w.findChild<QLineEdit*>("新卡号编辑框")->text(), "20261212102030");
  answers->expect_message("换卡成功！请用新卡消费！");
  write(w, "123", "800");
  // Replacement changes only the number. Points stay 88.00, only block 2 is rewritten while block
  // 9 stays zero, and no beep is made.
  EXPECT_EQ(w.result(), QDialog::Accepted);
  EXPECT_EQ(numbers(), "800,900");
  EXPECT_EQ(value("select 消费积分 from 会员 where id=?", {db::Value::integer(id)}), "88.00");
  EXPECT_EQ(card_block(2), block("800"));
  EXPECT_EQ(card_block(9), QByteArray(kCardBlockSize, '\0'));
  EXPECT_TRUE(reader->beeps().isEmpty());
}

TEST_F(CardReplaceTest, OpensFromThePageForTheSelectedRowAndRefreshesTheList) {
  open_page();
  answers->expect_message("请选择要换卡的会员，再试！");
  // With no row chosen, position 7 only warns; after row 1 is chosen, the same press opens the
  // dialog filled with that row's number.
  press(7);
  click_row(1);
  answers->expect_dialog("CardReplaceWindow", [](QDialog& d) {
    EXPECT_EQ(d.findChild<QLineEdit*>("原卡号编辑框")->text(), "123");
    d.findChild<QLineEdit*>("新卡号编辑框")->setText("800");
    d.findChild<QPushButton*>("写卡按钮")->click();
    return d.result();
  });
  answers->expect_message("换卡成功！请用新卡消费！");
  press(7);
  EXPECT_EQ(list_cell(list(), 1, 2), "800");
  // The member stays chosen and the form shows the new number: 修改 must not write the old one back.
  EXPECT_EQ(list_current_row(list()), 1);
  EXPECT_EQ(f()->会员_卡号编辑框->text(), "800");
  // The second opening is closed with 按钮EX2, which hides the dialog. No message is queued, so the
  // press must raise none.
  answers->expect_dialog("CardReplaceWindow", [](QDialog& d) {
    d.findChild<QPushButton*>("按钮EX2")->click();
    EXPECT_FALSE(d.isVisible());
    return d.result();
  });
  click_row(1);
  press(7);
}

}  // namespace
