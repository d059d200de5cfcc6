#pragma once
#include <functional>

#include "backoffice/stores/database_backup.h"

class QWidget;

// The window shown while a backup or a restore runs: a busy bar, what runs and the bytes so far,
// and 取消. It is modal to `parent` only and has no event loop of its own, so the handler that
// opens it returns at once. It owns the task, starts it, and when the task has ended closes and
// hands the result to `done` on the window thread (not when `parent` is gone by then).
void run_with_progress(QWidget* parent, MaintenanceTask* task, std::function<void(const MaintenanceResult&)> done);

// Registers the start check that finds a restore cut off half way: it says so and offers to load
// the safety copy taken before it.
void register_interrupted_restore_check();

inline const char* const kProgressWindowName = "维护进度窗口";
