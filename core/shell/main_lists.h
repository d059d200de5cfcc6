#pragma once

namespace Ui {
class MainWindow;
}

// The list-field name arrays of the program state: the database columns behind each list of
// the main window, in column order (fresh copies of the constant lists).
void init_field_name_arrays();

// The columns of the main window's own lists, with their captions and widths.
void setup_list_columns(Ui::MainWindow* ui);
