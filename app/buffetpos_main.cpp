#include "program_state.h"
#include "settings/settings_window.h"

int main(int argc, char** argv) {
  register_settings_window();
  return program_entry(argc, argv);
}
