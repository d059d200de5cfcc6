#pragma once
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>

#include "core/shell/main_pages.h"

namespace db {
class Connection;
}
class RefreshPoller;
struct PollReport;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QToolBar;

namespace Ui {
class MainWindow;
}

// The main window's own controls that the floor page takes: the place the floor page stands in
// and the drink details list it lays out in its form.
struct FloorPageControls {
  QWidget* place;
  QTableView* drink_details;
};

// The main window's calendar that the pages with date boxes share: the pop-up group, its header
// row with the year and month and their steps, the caption label and the day grid.
struct CalendarControls {
  QGroupBox* calendar;
  QHBoxLayout* top_row;
  QLabel* captions;
  QLabel* year;
  QLabel* month;
  QPushButton* year_plus;
  QPushButton* year_minus;
  QPushButton* month_plus;
  QPushButton* month_minus;
  QTableView* days;
};

// The program's main window after login: the main toolbar over the page area (the page groups
// 分组1 to 分组8 stacked in 底框), the skin chooser, the clock and the card-reader label.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void on_main_created();
  void on_main_closing();
  // Asks for the settings row off the window thread (its report brings it in); nothing while
  // the server is known not to answer: the row stays, and the poll's recovery reads it.
  void on_main_activated();
  void on_main_clock_tick();
  // Shows the page of the button at this position (from 1) and loads it afresh.
  void on_main_toolbar_clicked(int position);
  // The same as a click of the page's toolbar button.
  void open_page(MainPage page);
  // The page shown fills its lists again (after another window changed the database).
  void refresh_shown_page();

  // Reloads state().settings_row (the previous row stays when the read fails) and selects the
  // consumption-mode button it names.
  void load_settings();
  // The prices of the current hour into state().period_prices and the price label.
  void compute_period_prices();
  // Asks for a poll of the change counter, which runs off the window thread; its report
  // (on_refresh_marker_polled) redraws the floor view when the counter moved since the last one.
  // Returns the poll's ticket (see polls_answered).
  std::uint64_t poll_refresh_marker();
  std::uint64_t polls_answered() const;
  // A poll's report: takes the connection a reconnect brought in place of the program's own
  // and redraws the floor when the counter changed.
  void on_refresh_marker_polled(PollReport& report);
  // True while the server is known not to answer: a poll waits or failed, or a statement of
  // the window thread got no answer and no poll has answered since. The program's statements
  // then fail at once, and only the poll reconnects.
  bool server_unwell() const;
  // Disables the page buttons 2 to 7 whose permission flag (1 to 6) is not granted.
  void apply_permissions_to_toolbar();

  // Floor page: the consumption mode, the staff calls, the release notes.
  void on_floor_mode_toolbar_clicked(int position);
  void on_floor_call_cleaner_clicked();
  void on_floor_call_waiter_clicked();
  void on_floor_call_supervisor_clicked();
  void on_floor_release_notes_clicked();
  // The customer-service chat, and the frame's buttons: 1 web site, 2 settings, 3 skins.
  void on_main_support_link_clicked();
  void on_main_frame_button_clicked(int number);

  void show_skin_chooser();
  void on_skin_close_clicked();
  void on_skin_list_preview(int item);
  void on_skin_list_item_clicked(int item);

  // The group box of a page, where the page puts its form.
  QGroupBox* page_group(MainPage page) const;
  FloorPageControls floor_page_controls() const;
  CalendarControls calendar_controls() const;
  Ui::MainWindow* form() const { return ui.get(); }
  QTimer* clock() const { return clock_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void layout_main_pages();
  void load_main_images();
  void load_skin_list();
  void start_card_reader();
  void show_page(MainPage page);
  // Builds a page in its group (its `create` hook) unless it was built already: the floor's at
  // the window's creation, every other page's when it is first shown.
  void ensure_page(MainPage page);
  void select_mode_button();
  // The notice that the server does not answer, and a wait cursor while a statement waits.
  void show_server_notice();
  void on_program_statement(bool waiting);
  void on_program_statement_lost();
  // The program's connection tells this window when it waits and when it lost its server.
  void watch_program_connection(db::Connection& conn);
  std::unique_ptr<Ui::MainWindow> ui;
  RefreshPoller* poller_ = nullptr;
  QLabel* server_notice_ = nullptr;
  bool statement_waiting_ = false;
  std::uint64_t stalled_ticket_ = 0;  // the poll that must answer before statements are sent again
  QTimer* clock_ = nullptr;
  bool closed_ = false;
  std::array<bool, kAllMainPages.size() + 1> pages_built_{};  // by page value
  std::array<QGroupBox*, kAllMainPages.size()> page_groups_{};  // by page value - 1
};

// The main window while one is open (the one made last), else null. Windows that change what it
// shows reach it through this.
MainWindow* main_window();
