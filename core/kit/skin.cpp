#include "core/kit/skin.h"

#include <QBuffer>
#include <QEvent>
#include <QIconEngine>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <future>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

constexpr const char* kSkinProperty = "skin_picture";

// The skin as the frame shows it: drawn stretched over the frame once, then copied at each paint.
// An image, so that it can be drawn on another thread before the frame's first paint.
QImage stretched_skin(const QImage& skin, const QSize& size) {
  // An opaque picture gives an opaque copy, which each paint copies rather than blends.
  QImage out(size, skin.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (skin.hasAlphaChannel()) out.fill(Qt::transparent);
  QPainter p(&out);
  // The copy keeps the picture's own pixels (alpha too), so copying it blends as drawing it did.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QRect(QPoint(), size), skin);
  return out;
}

// The size a frame not yet shown will be painted at, where its window decides it: the central
// frame of a main window fills it. Empty when unknown.
QSize expected_size(QWidget* frame) {
  const auto* window = qobject_cast<QMainWindow*>(frame->parentWidget());
  if (!window || window->centralWidget() != frame || window->menuWidget()) return {};
  return window->size();
}

// Paints the skin over the frame before the frame paints itself. The stretched copy is shared by
// frames showing the same picture at the same size and released with the last of them.
class SkinPainter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      // On a scaled screen a copy stretched to the frame's logical size would paint blurred:
      // the picture is stretched to the device's pixels at each paint there.
      if (w->devicePixelRatioF() != 1.0) {
        const QPixmap skin = w->property(kSkinProperty).value<QPixmap>();
        if (!skin.isNull()) QPainter(w).drawPixmap(w->rect(), skin);
        return false;
      }
      const QPixmap shown = stretched_for(w);
      if (!shown.isNull()) {
        QPainter p(w);
        p.drawPixmap(0, 0, shown);
      }
    }
    return false;
  }
  void forget(QObject* frame) {
    begun_.erase(frame);
    if (shown_.erase(frame)) release_unused();
  }
  void watch(QWidget* frame) {
    forget(frame);
    begin_stretch(frame);
    frame->removeEventFilter(this);
    frame->installEventFilter(this);
    if (watched_.insert(frame).second)
      connect(frame, &QObject::destroyed, this, [this](QObject* gone) {
        watched_.erase(gone);
        forget(gone);
      });
  }
  std::size_t held() const { return stretched_.size(); }

 private:
  using Key = std::tuple<qint64, int, int>;
  QPixmap stretched_for(QWidget* w) {
    const QPixmap skin = w->property(kSkinProperty).value<QPixmap>();
    if (skin.isNull()) return {};
    const QSize size = w->size();
    auto mine = shown_.find(w);
    if (mine != shown_.end() && mine->second.size() == size) return mine->second;
    if (skin.size() == size) return shown_[w] = skin;
    const Key key{skin.cacheKey(), size.width(), size.height()};
    auto shared = stretched_.find(key);
    if (shared == stretched_.end())
      shared = stretched_.emplace(key, QPixmap::fromImage(take_stretch(w, key, skin, size))).first;
    shown_[w] = shared->second;
    release_unused();
    return shared->second;
  }
  // A main window's frame is built and laid out before its first paint: its copy is drawn
  // meanwhile on another thread.
  void begin_stretch(QWidget* frame) {
    if (frame->isVisible() || frame->devicePixelRatioF() != 1.0) return;
    const QPixmap skin = frame->property(kSkinProperty).value<QPixmap>();
    const QSize size = expected_size(frame);
    if (skin.isNull() || size.isEmpty() || skin.size() == size) return;
    const Key key{skin.cacheKey(), size.width(), size.height()};
    if (stretched_.contains(key)) return;
    begun_[frame] = {key, std::async(std::launch::async, [picture = skin.toImage(), size] {
                       return stretched_skin(picture, size);
                     })};
  }
  QImage take_stretch(QObject* frame, const Key& key, const QPixmap& skin, const QSize& size) {
    const auto begun = begun_.find(frame);
    QImage out;
    if (begun != begun_.end() && begun->second.first == key) out = begun->second.second.get();
    if (begun != begun_.end()) begun_.erase(begun);
    return out.isNull() ? stretched_skin(skin.toImage(), size) : out;
  }
  // A copy no frame shows any more is held by this cache alone.
  void release_unused() {
    std::erase_if(stretched_, [](const auto& entry) { return entry.second.isDetached(); });
  }
  std::map<Key, QPixmap> stretched_;
  std::map<QObject*, std::pair<Key, std::future<QImage>>> begun_;
  std::map<QObject*, QPixmap> shown_;
  std::set<QObject*> watched_;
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

QString skin_key(const QByteArray& png) { return QString("skin:%1:%2").arg(qHash(png)).arg(png.size()); }

// Decodes begun ahead on other threads, by key; only the window thread starts or takes them.
std::map<QString, std::future<QImage>>& pending_decodes() {
  static std::map<QString, std::future<QImage>> decodes;
  return decodes;
}

template <typename Decode>
void start_decode(const QString& key, Decode decode) {
  if (!pending_decodes().contains(key)) pending_decodes().emplace(key, std::async(std::launch::async, decode));
}

// The picture decoded ahead under the key, once; nullopt when none was begun.
std::optional<QImage> take_decode(const QString& key) {
  const auto begun = pending_decodes().find(key);
  if (begun == pending_decodes().end()) return std::nullopt;
  QImage picture = begun->second.get();
  pending_decodes().erase(begun);
  return picture;
}

QString picture_file_key(const QString& path) { return "file:" + path; }

}  // namespace

void start_skin_decode(const QByteArray& png) {
  const QString key = skin_key(png);
  if (png.isEmpty() || QPixmapCache::find(key, nullptr)) return;
  start_decode(key, [png] {
    QImage picture;
    if (!picture.loadFromData(png, "PNG")) picture.loadFromData(png);
    return picture;
  });
}

QPixmap decode_skin(const QByteArray& png) {
  // Every window puts the same skin on its frame: decode the picture once, not at each opening.
  QPixmap picture;
  if (png.isEmpty()) return picture;
  const QString key = skin_key(png);
  if (QPixmapCache::find(key, &picture)) return picture;
  if (std::optional<QImage> decoded = take_decode(key)) {
    picture = QPixmap::fromImage(*decoded);
  } else if (!picture.loadFromData(png, "PNG")) {  // the PNG reader first: a skin is a PNG
    picture.loadFromData(png);
  }
  if (!picture.isNull()) QPixmapCache::insert(key, picture);
  return picture;
}

void apply_skin(QWidget* frame, const QByteArray& png) {
  const QPixmap skin = decode_skin(png);
  // A window filled anew gets the picture it already shows: its stretched copy stays.
  const bool same = !skin.isNull() && frame->property(kSkinProperty).value<QPixmap>().cacheKey() == skin.cacheKey();
  if (!same) {
    frame->setProperty(kSkinProperty, QVariant::fromValue(skin));
    painter()->watch(frame);
  }
  frame->update();
}

std::size_t stretched_skins_held() { return painter()->held(); }

QIcon thumbnail_icon(const QString& path) { return QIcon(new ThumbnailEngine(path)); }

void show_picture(QLabel* board, const QByteArray& png) {
  QPixmap picture;
  picture.loadFromData(png);
  board->setPixmap(picture);
  board->setScaledContents(true);
}

void start_picture_file_decode(const QString& path) {
  start_decode(picture_file_key(path), [path] { return QImage(path); });
}

QPixmap picture_file(const QString& path) {
  const std::optional<QImage> decoded = take_decode(picture_file_key(path));
  return decoded ? QPixmap::fromImage(*decoded) : QPixmap(path);
}

void show_picture_file(QLabel* board, const QString& path) {
  board->setPixmap(picture_file(path));
  board->setScaledContents(true);
}
