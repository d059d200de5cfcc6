/*
 * Adds the add, modify and delete buttons that list pages share, numbering them 1, 2 and 3 in each
 * action's data and fixing each button's width at 80.
 */
#include "backoffice/settings/settings_page.h"

#include <QAction>
#include <QToolBar>

#include <utility>

#include "core/kit/toolbar.h"
#include "helpers.h"

void add_list_page_buttons(QToolBar* bar, const char* add_picture, bool checkable) {
  const std::pair<const char*, const char*> buttons[] = {
      {"添加", add_picture}, {"修改", "skin/anniu_skin/xiugai.png"}, {"删除", "skin/anniu_skin/shanchu.png"}};
  int id = 0;
  for (const auto& [caption, picture] : buttons) {
    QAction* a = toolbar_add_button(bar, caption, run_file(picture), checkable);
    a->setData(++id);
    if (QWidget* w = bar->widgetForAction(a)) w->setFixedWidth(80);
  }
}
