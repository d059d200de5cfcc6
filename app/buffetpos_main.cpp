#include "program_state.h"
#include "settings/settings_window.h"
#include "table_admin_page.h"

int main(int argc, char** argv) {
  register_settings_window();
  register_table_admin_page();
  return program_entry(argc, argv);
}
