/*
 * Makes the login window on the heap and shows it, returning without waiting for it.
 */
#include "start_window.h"

#include "login_window.h"

void open_start_window() {
  auto* login = new LoginWindow;
  login->show();
}
