#pragma once
#include <QCoreApplication>
#include <QTableView>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include "backoffice/members/members_page.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/card_reader_calls.h"
#include "core/state/program_clock.h"
#include "memory_card_reader.h"
#include "program_fixture.h"
#include "ui_MainWindow.h"
#include "ui_MembersPage.h"

// A reader in memory whose next writes can be made to fail, as a card taken off too early.
class FlakyCardReader : public MemoryCardReader {
 public:
  int write_block(int handle, int block, const QByteArray& data) override {
    if (failing_writes > 0) {
      --failing_writes;
      return kCardFailed;
    }
    ++writes;
    return MemoryCardReader::write_block(handle, block, data);
  }
  int failing_writes = 0;
  int writes = 0;
};

// The main window with the members page registered, at a fixed time, with a reader in memory.
class MembersWindowTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    connect_program();
    state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
    set_program_clock([] { return QDateTime::fromString("2026-12-12 10:20:30", "yyyy-MM-dd HH:mm:ss"); });
    reader = std::make_shared<FlakyCardReader>();
    set_card_reader(reader);
    clear_main_window_registrations();
    register_members_page();
  }
  void TearDown() override {
    window.reset();
    set_program_clock({});
    clear_main_window_registrations();
    QCoreApplication::processEvents();
    ProgramTest::TearDown();
  }
  // Shows the members page as its toolbar button does (the window is made on first use, and
  // the reader's start-up worker has reported by then).
  MembersPage& open_page() {
    if (!window) {
      window = std::make_unique<MainWindow>();
      window->show();
      for (int i = 0; i < 500 && state().card_reader_state == CardReaderState::Loading; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
      }
    }
    toolbar_button(window->form()->工具条EX1, 2)->trigger();
    return *MembersPage::of(*window);
  }
  Ui::MembersPage* f() { return MembersPage::of(*window)->form(); }
  Ui::MainWindow* m() { return window->form(); }
  QTableView* list() { return f()->会员超级列表框; }
  void press(int position) { toolbar_button(f()->会员_工具条, position)->trigger(); }
  void click_row(int row) {
    list()->selectRow(row - 1);
    emit list()->clicked(list()->currentIndex());
  }
  db::Connection& conn() { return *state().db_connection; }
  QString value(const QString& sql, const db::Values& values = {}) { return first_value(conn(), sql, values); }

  std::shared_ptr<FlakyCardReader> reader;
  std::unique_ptr<MainWindow> window;
};
