/*
 * Builds the web-site and support-chat addresses from build-time macros, which default to empty so
 * that a build without them yields empty addresses. Addresses and local files are opened through
 * QDesktopServices. When nothing opens them, an error message names the address or the path for
 * opening by hand.
 */
#include "core/shell/program_links.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "core/shell/message_window.h"
#include "core/state/program_state.h"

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

void open_web_address(const QString& url) {
  // An empty address returns quietly; openUrl is tried only for a non-empty one.
  if (url.isEmpty() || QDesktopServices::openUrl(QUrl(url))) return;
  show_message("无法打开网页：这台电脑上没有找到浏览器。请在浏览器中打开这个地址：\n" + url, MessageError,
               state().skin_picture);
}

void open_local_file(const QString& path) {
  // A path that is not an existing regular file, whether missing or a folder, gets its message
  // before any attempt to open it.
  if (!QFileInfo(path).isFile()) return show_message("文件不存在：" + path, MessageError, state().skin_picture);
  if (QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
  show_message("无法打开文件：这台电脑上没有找到打开它的程序。请手动打开这个文件：\n" + path, MessageError,
               state().skin_picture);
}
