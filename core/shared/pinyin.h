#pragma once
#include <QString>

// The pinyin initials of a goods name, the search key kept in 商品.拼音 and matched by the
// order window's and the goods page's initials search.
//
// a to z become A to Z and other ASCII stays; a GB2312 hanzi gives the upper-case first letter
// of its customary reading's initial (zh, ch, sh give Z, C, S); every other character stays as
// it is: a hanzi read with a vowel (爱), full-width signs, hanzi beyond GB2312, emoji.
QString get_pinyin_initials(const QString& text);

// 'A' to 'Z' for a GB2312 hanzi whose reading has an initial, otherwise 0.
char pinyin_initial(QChar character);
