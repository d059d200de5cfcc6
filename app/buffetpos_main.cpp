#include "program_state.h"

int main(int argc, char** argv) { return program_entry(argc, argv); }
