#pragma once

// Registers with core everything the front desk and the back office hand it at start: the floor
// and the back-office pages, the settings window, the prize ticket
// printer, the report mail and the check for an interrupted restore. The program calls it once before starting; tests that walk
// every window call it too.
void register_program_hooks();
