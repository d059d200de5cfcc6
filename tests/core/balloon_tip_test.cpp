#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/kit/balloon_tip.h"

namespace {

// Counts how often the balloon came on screen and with which texts.
class ShowsSeen : public QObject {
 public:
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) texts << static_cast<QLabel*>(watched)->text();
    return false;
  }
};

}  // namespace

// A window being built asks for several hints; once it is on screen the cashier sees the last one
// alone, at its place, for its whole time counted from then, and no earlier one flashes before it.
TEST(BalloonTip, HintsOfAHiddenWindowShowOnceTheLastAtItsPlaceTimedFromTheShow) {
  QWidget window;
  window.resize(400, 300);
  window.move(50, 60);
  show_balloon_tip(&window, window.mapToGlobal(QPoint(10, 20)), "第一个", 300);
  show_balloon_tip(&window, window.mapToGlobal(QPoint(130, 80)), "第二个", 300);
  QLabel* balloon = window.findChild<QLabel*>("气球提示框1");
  ASSERT_NE(balloon, nullptr) << "the balloon stands in its window";
  ShowsSeen seen;
  balloon->installEventFilter(&seen);
  QTest::qWait(500);  // longer than its time: the time has not begun while the window is hidden
  EXPECT_EQ(visible_balloon_tip(), nullptr);
  window.move(200, 100);  // placed anew as it opens
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return visible_balloon_tip() != nullptr; }));
  EXPECT_EQ(seen.texts, QStringList({"第二个"}));
  EXPECT_EQ(visible_balloon_tip()->pos(), QPoint(130, 80));
  EXPECT_TRUE(QTest::qWaitFor([] { return visible_balloon_tip() == nullptr; })) << "it goes after its time";
  EXPECT_EQ(seen.texts, QStringList({"第二个"}));
}

// A hint waiting for a window whose opening dropped it never appears later; a window on screen
// shows its hint at once.
TEST(BalloonTip, ADroppedWaitingHintNeverShowsAndAShownWindowsHintShowsAtOnce) {
  QWidget window;
  show_balloon_tip(&window, window.mapToGlobal(QPoint(5, 5)), "作废");
  drop_waiting_balloon_tip(&window);
  window.show();
  QTest::qWait(50);
  EXPECT_EQ(visible_balloon_tip(), nullptr);

  show_balloon_tip(&window, window.mapToGlobal(QPoint(5, 5)), "马上");
  ASSERT_NE(visible_balloon_tip(), nullptr);
  EXPECT_EQ(visible_balloon_tip()->text(), "马上");
  window.hide();
  EXPECT_EQ(visible_balloon_tip(), nullptr) << "the balloon goes with its window";
}

// A window whose form holds the balloon has it from its creation on, hidden; one on screen over
// another window stays there.
TEST(BalloonTip, AWindowSeatsTheBalloonUnlessItIsShownElsewhere) {
  QWidget shown;
  shown.show();
  show_balloon_tip(&shown, shown.mapToGlobal(QPoint(5, 5)), "在这里");
  QWidget seated;
  seat_balloon_tip(&seated);
  EXPECT_EQ(seated.findChild<QLabel*>("气球提示框1"), nullptr);
  ASSERT_NE(visible_balloon_tip(), nullptr);
  EXPECT_EQ(visible_balloon_tip()->text(), "在这里");
  shown.hide();
  seat_balloon_tip(&seated);
  QLabel* balloon = seated.findChild<QLabel*>("气球提示框1");
  ASSERT_NE(balloon, nullptr);
  seated.show();
  QTest::qWait(20);
  EXPECT_FALSE(balloon->isVisible()) << "seated, not asked for";
}
