/*
 * Does the building steps every back-office page shares: places the page in its group, adds the
 * toolbar buttons, routes each toolbar click to the page by position, greys the search box and
 * lets the page filter its events.
 */
#include "backoffice/page_setup.h"

#include <QAction>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QToolBar>

#include "core/kit/hint_box.h"

void set_up_back_office_page(QWidget* page, QGroupBox* group, QToolBar* toolbar,
                             std::span<const ToolbarButton> buttons, std::function<void(int position)> on_toolbar_click,
                             QLineEdit* search_box) {
  group->layout()->addWidget(page);
  add_toolbar_buttons(toolbar, buttons, false);
  QObject::connect(toolbar, &QToolBar::actionTriggered, page,
                   [toolbar, on_toolbar_click](QAction* a) { on_toolbar_click(toolbar_position(toolbar, a)); });
  make_text_grey(search_box);
  search_box->installEventFilter(page);
}
