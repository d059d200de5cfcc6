#include "app/program_hooks.h"
#include "core/shell/program_entry.h"

int main(int argc, char** argv) {
  // The front desk's and the back office's windows and pages reach core through its hooks.
  register_program_hooks();
  return program_entry(argc, argv);
}
