#pragma once
#include <QPoint>
#include <QString>

class QLabel;
class QWidget;

// The program's balloon tip: one at a time, a short text in a small frame at a point of the
// screen, drawn above the controls of the window it belongs to. It goes after a while, when it is clicked, when another replaces it
// or when the window it belongs to hides.
void show_balloon_tip(QWidget* window, QPoint global_pos, const QString& text);

// The balloon on screen now, or null.
QLabel* visible_balloon_tip();
