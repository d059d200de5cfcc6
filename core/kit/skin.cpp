#include "core/kit/skin.h"

#include <QBuffer>
#include <QEvent>
#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

namespace {

constexpr const char* kSkinProperty = "skin_picture";
constexpr const char* kScaledProperty = "skin_scaled";

// Paints the skin over the frame before the frame paints itself. The picture is scaled to the
// frame once per size (and shared by frames of the same size), not stretched at every paint.
class SkinPainter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      const QPixmap scaled = scaled_for(w);
      if (!scaled.isNull()) {
        QPainter p(w);
        p.drawPixmap(0, 0, scaled);
      }
    }
    return false;
  }

 private:
  static QPixmap scaled_for(QWidget* w) {
    const QPixmap skin = w->property(kSkinProperty).value<QPixmap>();
    if (skin.isNull()) return {};
    const QSize size = w->size();
    QPixmap scaled = w->property(kScaledProperty).value<QPixmap>();
    if (!scaled.isNull() && scaled.size() == size) return scaled;
    const QString key = QString("skin:%1:%2x%3").arg(skin.cacheKey()).arg(size.width()).arg(size.height());
    if (!QPixmapCache::find(key, &scaled)) {
      scaled = skin.size() == size ? skin : skin.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      QPixmapCache::insert(key, scaled);
    }
    w->setProperty(kScaledProperty, QVariant::fromValue(scaled));
    return scaled;
  }
};

SkinPainter* painter() {
  static SkinPainter* p = new SkinPainter;
  return p;
}

// Decodes a picture file at the size it is drawn, once per size, when it is first drawn.
class ThumbnailEngine : public QIconEngine {
 public:
  explicit ThumbnailEngine(QString path) : path_(std::move(path)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    if (size.isEmpty()) return {};
    const QString key = QString("thumbnail:%1:%2x%3").arg(path_).arg(size.width()).arg(size.height());
    QPixmap p;
    if (QPixmapCache::find(key, &p)) return p;
    QImageReader reader(path_);
    reader.setScaledSize(size);
    p = QPixmap::fromImage(reader.read());
    if (!p.isNull()) QPixmapCache::insert(key, p);
    return p;
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new ThumbnailEngine(path_); }
  QString key() const override { return QStringLiteral("thumbnail"); }

 private:
  QString path_;
};

}  // namespace

QPixmap decode_skin(const QByteArray& png) {
  // Every window puts the same skin on its frame: decode the picture once, not at each opening.
  QPixmap picture;
  if (png.isEmpty()) return picture;
  const QString key = QString("skin:%1:%2").arg(qHash(png)).arg(png.size());
  if (QPixmapCache::find(key, &picture)) return picture;
  // Named, the format needs no probing by every picture plugin (each loaded to be asked).
  if (picture.loadFromData(png, "PNG") || picture.loadFromData(png)) QPixmapCache::insert(key, picture);
  return picture;
}

void apply_skin(QWidget* frame, const QByteArray& png) {
  frame->setProperty(kSkinProperty, QVariant::fromValue(decode_skin(png)));
  frame->setProperty(kScaledProperty, QVariant());
  frame->removeEventFilter(painter());
  frame->installEventFilter(painter());
  frame->update();
}

QIcon thumbnail_icon(const QString& path) { return QIcon(new ThumbnailEngine(path)); }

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
