/*
 * Makes the login window on the heap and shows it, returning at once without waiting for it to
 * close.
 */
#include "core/shell/start_window.h"

#include "core/shell/login_window.h"

void open_start_window() {
  auto* login = new LoginWindow;
  login->show();
}
