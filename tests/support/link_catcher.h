#pragma once
#include <QList>
#include <QObject>
#include <QUrl>

// Receives the links the program opens (QDesktopServices::setUrlHandler) instead of the desktop.
class LinkCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public slots:
  void open(const QUrl& url);
};
