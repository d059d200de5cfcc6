#pragma once
#include <QString>

#include <span>

class QAction;
class QToolBar;

// Toolbar buttons as the program counts them: the position from 1 is the button's value.
// Selectable buttons form one group of which one is marked selected at a time.
QAction* toolbar_add_button(QToolBar* bar, const QString& caption, const QString& picture, bool selectable);
QAction* toolbar_button(QToolBar* bar, int position);
// Removes every button (the list is filled again from the database).
void toolbar_clear(QToolBar* bar);
int toolbar_button_count(QToolBar* bar);
void toolbar_select(QToolBar* bar, int position);
// The position of a button, 0 when it is not on the bar.
int toolbar_position(QToolBar* bar, QAction* button);

// A button of a page's own toolbar: its caption, its fixed width and its picture below the run folder.
struct ToolbarButton {
  const char* caption;
  int width;
  const char* picture;
};

// Appends the buttons in order; a button's value is its position from 1. A missing picture leaves
// the button without one.
void add_toolbar_buttons(QToolBar* bar, std::span<const ToolbarButton> buttons, bool selectable);
