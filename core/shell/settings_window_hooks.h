#pragma once
#include <QString>

#include <functional>

class QWidget;

// The settings window belongs to the back office; the main window's frame, the goods page and the
// order window open it through here. The back office registers the opener at start-up.
using SettingsWindowOpener = std::function<void(const QString& tag, QWidget* parent)>;
void register_settings_window_opener(SettingsWindowOpener opener);

// Opens the settings window modally on the page of the tag ("xtsz" 1, "fl" 5, "gd" 6, "jfdh" 7),
// or tells an operator without the system-settings flag (7) that he may not. Without a registered
// opener (a program built without the back office) the operator is told it is not available.
void open_settings_window(const QString& tag, QWidget* parent = nullptr);

// After the settings row was saved: the row in memory, the floor view and the prices in force
// follow it. Without a main window only the state is brought up to date.
void apply_saved_settings();

// After a category value changed: the goods page's unit and type lists follow.
void refresh_goods_type_and_unit_lists();
