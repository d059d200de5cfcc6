#pragma once
#include <QString>

// The web addresses the program is built with (core/CMakeLists.txt), opened in the desktop's
// browser. Empty when the program was built without them.

// "http://" + the product's web site.
QString web_site_url();
// The customer-service web chat: http://host/authd?IDKEY=key.
QString support_chat_url();
// The chat address on this host with this key; empty when either is empty.
QString support_chat_url(const QString& host, const QString& key);
