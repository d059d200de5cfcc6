/*
 * Checks the message box shown by show_message. For each type it checks the caption, the label
 * text, a 77 by 77 icon, one sound played as a parsed WAV of fixed size and format, and the type
 * and text left in the program state. It also checks that a MessageWindow closes only when Return
 * or Enter is released, that code after show_message runs once the button has closed the box, and
 * which button Return picks in system_message_box. Each test's modal and sound hooks capture its
 * locals, so TearDown clears both before free_statics.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/kit/modal.h"
#include "core/shell/message_window.h"
#include "core/state/program_state.h"
#include "sound_player.h"

namespace {

class MessageBox : public ::testing::Test {
 protected:
  void SetUp() override { init_statics(); }
  // The hooks are cleared here so that no later dialog or sound reaches a lambda holding this
  // test's destroyed locals.
  void TearDown() override {
    set_modal_hook(nullptr);
    set_sound_observer(nullptr);
    free_statics();
  }
};

}  // namespace

TEST_F(MessageBox, CaptionIconTextAndSoundFollowTheType) {
  struct Case {
    int type;
    const char* caption;
    const char* text;
  } cases[] = {{MessageError, "错误！", "无此账号"}, {MessageInformation, "提示！", ""}};
  for (const Case& c : cases) {
    int sounds = 0;
    QByteArray sound;
    // Counts the sounds and keeps the bytes of the last one, so exactly one play per message can
    // be checked.
    set_sound_observer([&](const QByteArray& wav) {
      ++sounds;
      sound = wav;
    });
    QString caption, text;
    QPixmap icon;
    // The hook stands in for running the dialog. It reads the title and the children found by
    // object name, then closes the dialog as Accepted, so show_message returns without waiting on
    // a real event loop.
    set_modal_hook([&](QDialog& d) {
      caption = d.windowTitle();
      text = d.findChild<QLabel*>("标签EX1")->text();
      icon = d.findChild<QLabel*>("画板EX1")->pixmap();
      d.done(QDialog::Accepted);
      return int(QDialog::Accepted);
    });
    show_message(c.text, c.type, QByteArray());
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(icon.size(), QSize(77, 77));
    EXPECT_EQ(sounds, 1);
    const WavInfo wav = parse_wav(sound);
    EXPECT_TRUE(wav.valid);
    EXPECT_EQ(sound.size(), 240284);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sample_rate, 44100);
    EXPECT_EQ(wav.bits_per_sample, 16);
    // show_message leaves its type and text in the program state, and they are checked after each
    // case.
    EXPECT_EQ(state().message_type, c.type);
    EXPECT_EQ(state().message_text, c.text);
  }
}

TEST_F(MessageBox, ClosesOnTheReleaseOfEnterOnly) {
  for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    // The window is built with no arguments, so its text and type come from the state set just
    // before it.
    state().message_text = "您的密码有误，请重新输入";
    state().message_type = MessageError;
    MessageWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QWidget* focus = w.findChild<QPushButton*>("按钮EX1");
    focus->setFocus();
    // With Enter held, an Escape press and release and a full A keystroke follow, and none of them
    // may close the window.
    QTest::keyPress(focus, enter);
    QTest::keyPress(focus, Qt::Key_Escape);
    QTest::keyRelease(focus, Qt::Key_Escape);
    QTest::keyClick(focus, Qt::Key_A);
    EXPECT_TRUE(w.isVisible()) << "closed before Enter was released";
    // Only releasing the held Enter key closes the window, and it closes it as Accepted.
    QTest::keyRelease(focus, enter);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
  }
}

TEST_F(MessageBox, ButtonClosesAndCodeAfterTheMessageRunsAfterward) {
  std::vector<QString> order;
  set_modal_hook([&](QDialog& d) {
    order.push_back("shown");
    // The click happens inside the hook, so the box must already be hidden when the hook records
    // it.
    QTest::mouseClick(d.findChild<QPushButton*>("按钮EX1"), Qt::LeftButton);
    order.push_back(d.isVisible() ? "still open" : "closed");
    // The hook returns the result that the button click set on the dialog.
    return d.result();
  });
  show_message("用户口令不正确，请勿非法登录！", MessageError, QByteArray());
  order.push_back("after");
  EXPECT_EQ(order, (std::vector<QString>{"shown", "closed", "after"}));
}

TEST_F(MessageBox, EnterInASystemBoxChoosesItsDefaultButton) {
  for (const QMessageBox::StandardButton chosen : {QMessageBox::NoButton, QMessageBox::No}) {
    // A zero-delay timer fires inside the message box's own modal loop, once the box is the active
    // modal widget, and presses Return there.
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
    });
    const QMessageBox::StandardButton answer = system_message_box(
        nullptr, "注意：", "是否恢复？", QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning, chosen);
    // With NoButton as the default, Return answers Yes. With No given, Return answers No.
    EXPECT_EQ(answer, chosen == QMessageBox::No ? QMessageBox::No : QMessageBox::Yes);
  }
}
