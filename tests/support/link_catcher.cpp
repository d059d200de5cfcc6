/*
 * Appends each link handed to it, in arrival order, to opened.
 */
#include "link_catcher.h"

void LinkCatcher::open(const QUrl& url) { opened << url; }
