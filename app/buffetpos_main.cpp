#include "ledger/ledger_pages.h"
#include "program_state.h"
#include "settings/settings_window.h"

int main(int argc, char** argv) {
  register_settings_window();
  register_ledger_pages();
  return program_entry(argc, argv);
}
