#pragma once
// Openers the tests that drive every window share.
#include <QTimer>

#include <memory>
#include <utility>

#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "frontdesk/stores/checkout_collect.h"

// A window of type W made with these arguments and shown, owned by the test.
template <typename W, typename... Args>
std::unique_ptr<QWidget> shown_window(Args&&... args) {
  auto w = std::make_unique<W>(std::forward<Args>(args)...);
  w->show();
  return w;
}

// The main window with every page registered, showing this page.
inline std::unique_ptr<QWidget> main_window_page(MainPage page) {
  auto window = std::make_unique<MainWindow>();
  window->clock()->stop();
  window->show();
  window->open_page(page);
  return window;
}

// Paying first on the free table 一楼05 (whose 编号 is given): the payment reaches the bill, the
// shift and the member.
inline CheckoutBill free_table_bill(const QString& table_id) {
  CheckoutBill b;
  b.labels.table_name = "一楼05";
  b.labels.serial = "20261212190000";
  b.labels.total = "238.00";
  b.labels.deposit = "100.00";
  b.table_id = table_id;
  b.person_count = "3";
  b.period_prices = {"28", "38", "18"};
  return b;
}
