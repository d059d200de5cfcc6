/*
 * ProgramTest wraps the store test's setup and teardown around a ModalAnswers object, made after
 * and dropped before the database and run folder; the two free functions drive a main window's
 * poll and clear leftover windows.
 */
#include "program_fixture.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "core/shell/login_window.h"
#include "core/shell/main_window.h"

void ProgramTest::SetUp() {
  StoreTest::SetUp();
  answers = std::make_unique<ModalAnswers>();
}

void ProgramTest::TearDown() {
  answers.reset();
  StoreTest::TearDown();
}

void poll_and_wait(MainWindow& w) {
  const std::uint64_t ticket = w.poll_refresh_marker();
  // The ticket numbers this poll; the wait processes events for up to 30 seconds until the
  // answered count reaches it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.polls_answered() >= ticket; }, 30000)) << "the poll never reported";
}

void delete_program_windows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<LoginWindow*>(w) || qobject_cast<MainWindow*>(w)) windows << w;
  // QPointer turns null if deleting an earlier window already took this one with it, so no window
  // is deleted twice.
  for (const QPointer<QWidget>& w : windows) delete w.data();
}
