#pragma once
#include <QGroupBox>

class QToolBar;

// A page of the settings window: a group of its own form that the window stacks with the others
// and shows one at a time. `load` runs each time the page is shown (lists read afresh).
class SettingsPage : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
  virtual void load() {}
};

// The add (1), modify (2) and delete (3) buttons of a list page's toolbar; `add_picture` is the
// add button's own picture.
void add_list_page_buttons(QToolBar* bar, const char* add_picture, bool checkable);
