#pragma once
#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

class MainWindow;

// The pages of the main window. A page's value is the number of its group box (分组1 to 分组8) and
// the value of its toolbar button; the toolbar has a button for each.
enum class MainPage {
  Floor = 1,
  Members,
  Goods,
  Tables,
  Shift,
  Bills,
  Journal,
  Lottery,
};
constexpr int page_value(MainPage page) { return static_cast<int>(page); }
inline constexpr std::array kToolbarPages = {MainPage::Floor,   MainPage::Members, MainPage::Goods,
                                             MainPage::Tables,  MainPage::Shift,   MainPage::Bills,
                                             MainPage::Journal, MainPage::Lottery};
inline constexpr std::array kAllMainPages = {MainPage::Floor,   MainPage::Members, MainPage::Goods,
                                             MainPage::Tables,  MainPage::Shift,   MainPage::Bills,
                                             MainPage::Journal, MainPage::Lottery};

// What the layers above put into the main window. Each layer registers its part once at
// start-up (before the login); an empty hook does nothing.

// A page of the main toolbar. `create` runs once per main window, the first time the page is
// shown (the floor's when the window is created, after the page groups are laid out): the page
// sets up its form inside its group (MainWindow::page_group). `load` runs on every click of its
// toolbar button, after its group was shown and the others hidden. `refresh` runs when another window may have changed
// what the page lists: it fills the lists again from the database and leaves the form as it is.
// `leave` runs when the page was shown and another one is shown in its place.
struct MainPageHooks {
  std::function<void(MainWindow&)> create;
  std::function<void(MainWindow&)> load;
  std::function<void(MainWindow&)> refresh = {};
  std::function<void(MainWindow&)> leave = {};
};
void register_main_page(MainPage page, MainPageHooks hooks);
const MainPageHooks& main_page_hooks(MainPage page);

// The other hooks of the main window, named by what it calls them for.
struct MainWindowHooks {
  std::function<void(MainWindow&)> load_floor_areas;  // creation, before the settings are loaded
  std::function<void(MainWindow&)> load_goods_lists;  // the goods types or units were changed elsewhere
  std::function<void(MainWindow&)> refill_floor;      // the change counter moved
  std::function<void(const QDateTime&)> schedule_mail_report;  // every tick
};
MainWindowHooks& main_window_hooks();

// Forgets every registration (tests).
void clear_main_window_registrations();
