/*
 * A hint is told apart only by one fixed grey. clear_grey_hint acts only when the box's text
 * colour is exactly that grey.
 */
#include "core/kit/hint_box.h"

#include <QColor>
#include <QLineEdit>
#include <QPalette>

namespace {

const QColor kHintGrey(0xC0, 0xC0, 0xC0);

void set_text_colour(QLineEdit* box, const QColor& colour) {
  QPalette p = box->palette();
  p.setColor(QPalette::Text, colour);
  box->setPalette(p);
}

}  // namespace

void show_grey_hint(QLineEdit* box, const QString& hint) {
  box->setText(hint);
  make_text_grey(box);
}

void make_text_grey(QLineEdit* box) { set_text_colour(box, kHintGrey); }

void clear_grey_hint(QLineEdit* box) {
  // Typed text, drawn in any other colour, is kept.
  if (box->palette().color(QPalette::Text) != kHintGrey) return;
  box->clear();
  set_text_colour(box, Qt::black);
}
