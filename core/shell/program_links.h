#pragma once
#include <QString>

// The web addresses the program is built with (core/CMakeLists.txt), opened in the desktop's
// browser. Empty when the program was built without them.

// Open a web address in the desktop's browser, or a local file with the desktop's program for it.
// When nothing opens it (a till without a browser or without such a program), a message names the
// address or the file, to be opened by hand. An empty address (a link the program was built
// without) does nothing.
void open_web_address(const QString& url);
void open_local_file(const QString& path);

// "http://" + the product's web site.
QString web_site_url();
// The customer-service web chat: http://host/authd?IDKEY=key.
QString support_chat_url();
// The chat address on this host with this key; empty when either is empty.
QString support_chat_url(const QString& host, const QString& key);
