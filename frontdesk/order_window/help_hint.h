#pragma once
#include <QPoint>
#include <QString>

class QWidget;

// A help balloon at an offset from the window's left and top edges, shown only while the
// setting 帮助提示 is "是". True when it was asked for. A window not on screen yet shows it once
// it is: a hint of a window being built would otherwise open under the window, or not at all.
bool show_help_hint(QWidget* window, const QString& text, QPoint offset);
