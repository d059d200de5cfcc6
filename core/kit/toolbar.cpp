/*
 * Addresses toolbar buttons by position from 1 within the bar's own action list, so each lookup
 * reads bar->actions() afresh and no index is stored. Selectable buttons share one exclusive
 * group. The group hangs on the bar as a child and is found again by its class, so checking one
 * button unchecks the others.
 */
#include "core/kit/toolbar.h"

#include <QActionGroup>
#include <QIcon>
#include <QPixmap>
#include <QToolBar>

#include "core/kit/typed_child.h"
#include "helpers.h"

namespace {
// The group that makes a bar's selectable buttons exclusive, one per bar.
class SelectionGroup : public QActionGroup {
 public:
  using QActionGroup::QActionGroup;
};

// The group is made when first needed and reused after that, so every selectable button of a bar
// joins the same group.
QActionGroup* selection_group(QToolBar* bar) {
  QActionGroup* group = direct_child_of_type<SelectionGroup>(bar);
  if (!group) {
    group = new SelectionGroup(bar);
    group->setObjectName("selection");
    group->setExclusive(true);
  }
  return group;
}
}  // namespace

QAction* toolbar_add_button(QToolBar* bar, const QString& caption, const QString& picture, bool selectable) {
  // A missing picture file gives a button without picture.
  const QPixmap pixmap(picture);
  QAction* a = bar->addAction(pixmap.isNull() ? QIcon() : QIcon(pixmap), caption);
  if (selectable) {
    a->setCheckable(true);
    selection_group(bar)->addAction(a);
  }
  return a;
}

QAction* toolbar_button(QToolBar* bar, int position) {
  const auto actions = bar->actions();
  // Position 0, negatives and anything past the last action give null; position 1 is actions[0].
  return position >= 1 && position <= actions.size() ? actions[position - 1] : nullptr;
}

int toolbar_button_count(QToolBar* bar) { return static_cast<int>(bar->actions().size()); }

void toolbar_select(QToolBar* bar, int position) {
  if (QAction* a = toolbar_button(bar, position)) a->setChecked(true);
}

int toolbar_position(QToolBar* bar, QAction* button) {
  // indexOf gives -1 for a missing action, which becomes 0.
  return static_cast<int>(bar->actions().indexOf(button)) + 1;
}

void toolbar_clear(QToolBar* bar) {
  for (QAction* a : bar->actions()) {
    bar->removeAction(a);
    delete a;
  }
}

void add_toolbar_buttons(QToolBar* bar, std::span<const ToolbarButton> buttons, bool selectable) {
  for (const ToolbarButton& b : buttons) {
    QAction* action = toolbar_add_button(bar, b.caption, run_file(b.picture), selectable);
    // The count just after appending is the new button's position; for example, the third button
    // added to an empty bar stores 3.
    action->setData(toolbar_button_count(bar));
    if (QWidget* button = bar->widgetForAction(action)) button->setFixedWidth(b.width);
  }
}
