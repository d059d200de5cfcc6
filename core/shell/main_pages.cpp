#include "core/shell/main_pages.h"

#include <map>

namespace {
std::map<int, MainPage>& pages() {
  static std::map<int, MainPage> p;
  return p;
}
}  // namespace

void register_main_page(int value, MainPage page) { pages()[value] = std::move(page); }

const MainPage& main_page(int value) {
  static const MainPage none;
  const auto found = pages().find(value);
  return found == pages().end() ? none : found->second;
}

MainWindowHooks& main_window_hooks() {
  static MainWindowHooks hooks;
  return hooks;
}

void clear_main_window_registrations() {
  pages().clear();
  main_window_hooks() = MainWindowHooks();
}
