/*
 * Entry point; all work happens in update_program_entry, whose exit code it returns.
 */
#include "update_program.h"

int main(int argc, char** argv) { return update_program_entry(argc, argv); }
