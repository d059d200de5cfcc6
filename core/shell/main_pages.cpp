/*
 * Keeps the page hooks and window hooks in function-local statics, so start-up registration works
 * whatever the order of static initialisation.
 */
#include "core/shell/main_pages.h"

#include <map>

namespace {
std::map<MainPage, MainPageHooks>& pages() {
  static std::map<MainPage, MainPageHooks> p;
  return p;
}
}  // namespace

void register_main_page(MainPage page, MainPageHooks hooks) { pages()[page] = std::move(hooks); }

const MainPageHooks& main_page_hooks(MainPage page) {
  static const MainPageHooks none;
  const auto found = pages().find(page);
  // An unregistered page gets one shared set of empty hooks.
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
