#pragma once
#include <functional>
#include <span>

#include "core/kit/toolbar.h"

class QGroupBox;
class QLineEdit;
class QToolBar;
class QWidget;

// What the goods and the members page set up alike when they are built: the page in its group of
// the main window, the buttons of its own toolbar with their clicks (the button's position from 1
// to on_toolbar_click), and its search box, grey until entered (the page's event filter sees it).
void set_up_back_office_page(QWidget* page, QGroupBox* group, QToolBar* toolbar,
                             std::span<const ToolbarButton> buttons, std::function<void(int position)> on_toolbar_click,
                             QLineEdit* search_box);
