#include "kit/skin.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace {

// Paints the skin stretched over the frame before the frame paints itself, so it follows resizes.
class SkinPainter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      const QPixmap skin = w->property("skin_picture").value<QPixmap>();
      if (!skin.isNull()) {
        QPainter p(w);
        p.drawPixmap(w->rect(), skin);
      }
    }
    return false;
  }
};

SkinPainter* painter() {
  static SkinPainter* p = new SkinPainter;
  return p;
}

}  // namespace

void apply_skin(QWidget* frame, const QByteArray& png) {
  // Every window puts the same skin on its frame: decode the picture once, not at each opening.
  QPixmap picture;
  if (!png.isEmpty()) {
    const QString key = QString("skin:%1:%2").arg(qHash(png)).arg(png.size());
    if (!QPixmapCache::find(key, &picture) && picture.loadFromData(png)) QPixmapCache::insert(key, picture);
  }
  frame->setProperty("skin_picture", QVariant::fromValue(picture));
  frame->removeEventFilter(painter());
  frame->installEventFilter(painter());
  frame->update();
}

void show_picture(QLabel* board, const QByteArray& png) {
  QPixmap picture;
  picture.loadFromData(png);
  board->setPixmap(picture);
  board->setScaledContents(true);
}

void show_picture_file(QLabel* board, const QString& path) {
  board->setPixmap(QPixmap(path));
  board->setScaledContents(true);
}
