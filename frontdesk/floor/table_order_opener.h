#pragma once
#include <QString>

#include <functional>

class QWidget;

// How the floor opens the order window of a table (a double-click on its icon): set once at
// start-up by whoever provides the window; tests put their own. Without one nothing opens.
using TableOrderOpener = std::function<void(QWidget* parent, const QString& table_id)>;
void set_table_order_opener(TableOrderOpener opener);
// Opens the order window of the table, modally; returns when it has closed.
void open_table_order(QWidget* parent, const QString& table_id);
