#pragma once
#include <QString>

#include <functional>

#include "frontdesk/stores/table_states.h"

class QAbstractButton;

// The order window's reserve (按钮EX5) and disable (按钮EX4) buttons for the table as the floor
// showed it: changes the table when the state and the caption allow it, only while the table
// still is in that state, and tells the user what happened. True when the table changed: the
// order window then closes. `after_change` runs once the table changed (the window cancels the
// order it leaves behind; a change refused or failed leaves the order as it was).
bool run_table_toggle(TableToggle toggle, QAbstractButton& button, const QString& table_id, const QString& state,
                      const std::function<void()>& after_change = {});
