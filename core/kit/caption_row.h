#pragma once
#include <QList>

class QLabel;
class QWidget;

// A caption whose words stand apart with runs of blanks, one word above each of the given
// controls (in a row below the caption): the forms space such captions for another font, so the
// words are drawn at the controls' left edges instead. The label keeps its whole text; the
// words are the text split at its widest blank runs, one word per control.
void align_caption_words(QLabel* caption, const QList<QWidget*>& controls);
// Whether the caption's words are drawn over their controls by align_caption_words.
bool caption_words_aligned(const QLabel* caption);
// A caption with a blank run where a value goes ("累计抽奖次数：            次"): the value's
// control is put into the caption over its widest blank run.
void place_in_caption_gap(QLabel* caption, QWidget* value);
