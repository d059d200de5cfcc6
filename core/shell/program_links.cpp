#include "core/shell/program_links.h"

#ifndef BUFFETPOS_WEB_SITE
#define BUFFETPOS_WEB_SITE ""
#endif
#ifndef BUFFETPOS_SUPPORT_CHAT_HOST
#define BUFFETPOS_SUPPORT_CHAT_HOST ""
#endif
#ifndef BUFFETPOS_SUPPORT_CHAT_KEY
#define BUFFETPOS_SUPPORT_CHAT_KEY ""
#endif

QString web_site_url() {
  const QString site = QStringLiteral(BUFFETPOS_WEB_SITE);
  return site.isEmpty() ? QString() : "http://" + site;
}

QString support_chat_url() {
  return support_chat_url(QStringLiteral(BUFFETPOS_SUPPORT_CHAT_HOST), QStringLiteral(BUFFETPOS_SUPPORT_CHAT_KEY));
}

QString support_chat_url(const QString& host, const QString& key) {
  if (host.isEmpty() || key.isEmpty()) return {};
  return "http://" + host + "/authd?IDKEY=" + key;
}
