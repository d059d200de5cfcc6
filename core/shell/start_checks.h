#pragma once
#include <functional>

class QWidget;

// The check the back office hands core at start, which the login window runs once the database
// is there and before anyone logs in (an interrupted restore is told and repaired there). A new
// registration replaces the previous one.
using StartCheck = std::function<void(QWidget* parent)>;
void register_start_check(StartCheck check);
void run_start_check(QWidget* parent);
