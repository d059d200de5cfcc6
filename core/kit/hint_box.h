#pragma once
#include <QString>

class QLineEdit;

// A text box that starts with a grey hint, cleared when the user enters the box: the hint is
// told apart from typed text by its colour alone, as the forms have it.
void show_grey_hint(QLineEdit* box, const QString& hint);
// Greys the box's text (a hint the form already holds).
void make_text_grey(QLineEdit* box);
// Empties the box and turns it black when it still shows its hint.
void clear_grey_hint(QLineEdit* box);
