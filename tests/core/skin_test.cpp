/*
 * Compares apply_skin with a reference filter that stretches decode_skin's pixmap over the frame
 * at every paint. The comparison is pixel by pixel, with no tolerance, over two paints, and the
 * frames are smaller than, larger than or the same size as the image. It also checks that a main
 * window's frame painted after a resize matches a frame skinned at that size, and that frames of
 * one size share one stretched copy, counted by stretched_skins_held and released when no frame
 * shows it. Last, start_skin_decode must give the same picture as decoding in place, and later
 * decodes must share it.
 */
#include <QBuffer>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPixmapCache>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

#include "core/kit/skin.h"
#include "run_folder.h"

namespace {

// The skin drawn the plain way: stretched over the frame at every paint.
class StretchAtEveryPaint : public QObject {
 public:
  explicit StretchAtEveryPaint(QPixmap skin) : skin_(std::move(skin)) {}
  // Returning false lets the paint event still reach the frame after the skin is drawn over its
  // rect.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      QPainter p(w);
      // drawPixmap with a target rect scales the whole pixmap to the widget's size.
      p.drawPixmap(w->rect(), skin_);
    }
    return false;
  }

 private:
  QPixmap skin_;
};

QByteArray png_bytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Noise with partly transparent pixels: any sampling or blending difference shows.
QByteArray noisy_translucent_png(QSize size) {
  QImage image(size, QImage::Format_ARGB32);
  // The fixed seed makes each call with the same size give the same PNG bytes, so frames given two
  // separate calls' results still count as one skin.
  QRandomGenerator random(7);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, random.generate() | (x % 3 ? 0 : 0xff000000u));
  return png_bytes(image);
}

// A window holding a skin frame away from its corner, as the windows' margins put it.
struct Window {
  // window is declared first, so it exists when frame's initializer makes the frame its child, and
  // the frame is deleted along with it.
  QWidget window;
  QFrame* frame = new QFrame(&window);
  Window(QSize frame_size) {
    // The frame sits at (9, 13), leaving 8 pixels on the right and 10 at the bottom. A 440 by 290
    // frame gives a 457 by 313 window.
    window.resize(frame_size + QSize(17, 23));
    // A coloured background shows any pixel the skin leaves uncovered and any difference in how
    // translucent pixels blend over it.
    window.setStyleSheet("background: rgb(40, 90, 160)");
    frame->setGeometry(QRect(QPoint(9, 13), frame_size));
  }
};

}  // namespace

TEST(Skin, TheStretchedCopyPaintsTheSamePixelsAsStretchingAtEveryPaint) {
  TempRunFolder run_folder;
  QFile shipped(run_folder.file("skin/change_skin/1.png"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray shipped_skin = shipped.readAll();
  const QByteArray translucent = noisy_translucent_png({800, 600});
  const struct {
    const char* what;
    QByteArray png;
    QSize frame;
  } cases[] = {
      {"shipped skin, smaller frame", shipped_skin, {440, 290}},
      {"shipped skin, larger odd frame", shipped_skin, {1021, 767}},
      {"shipped skin, its own size", shipped_skin, {800, 600}},
      {"translucent noise, smaller odd frame", translucent, {333, 217}},
      {"translucent noise, wider and lower", translucent, {901, 151}},
  };
  for (const auto& c : cases) {
    // Two identical windows are built: mine is skinned by apply_skin, and plain is painted by the
    // reference filter.
    Window mine(c.frame), plain(c.frame);
    apply_skin(mine.frame, c.png);
    StretchAtEveryPaint stretch(decode_skin(c.png));
    plain.frame->installEventFilter(&stretch);
    for (int paint = 0; paint < 2; ++paint) {  // the first paint makes the copy, the second uses it
      const QImage shown = mine.window.grab().toImage(), expected = plain.window.grab().toImage();
      ASSERT_EQ(shown.size(), expected.size()) << c.what;
      int differing = 0;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
      EXPECT_EQ(differing, 0) << c.what << ", paint " << paint + 1;
    }
  }
  // Each case's windows are destroyed at the end of its loop pass, so no stretched copy may
  // remain.
  EXPECT_EQ(stretched_skins_held(), 0u) << "every window is gone";
}

TEST(Skin, AMainWindowsFrameShowsItsCopyWhetherItsSizeWasForeseenOrNot) {
  // The copy for a main window's frame is drawn ahead, for the window's size when the skin is
  // put on; a window resized before its paint must not show that copy.
  const QByteArray translucent = noisy_translucent_png({800, 600});
  // An invalid QSize means the window keeps the size it had when the skin was applied.
  for (const QSize resized : {QSize(), QSize(701, 433)}) {
    QMainWindow mine;
    mine.setCentralWidget(new QFrame);
    mine.resize(613, 401);
    apply_skin(mine.centralWidget(), translucent);
    if (resized.isValid()) mine.resize(resized);
    const QImage shown = mine.grab().toImage();
    // The central widget fills the whole window, so its size equals the window's size.
    ASSERT_EQ(mine.centralWidget()->size(), resized.isValid() ? resized : QSize(613, 401));
    // The same skin on a frame filling a plain window of that size: its copy is drawn at its paint.
    QWidget plain;
    plain.resize(mine.size());
    auto* frame = new QFrame(&plain);
    frame->setGeometry(plain.rect());
    // This frame is skinned at its final size, so its copy is made when it is painted, with no
    // size foreseen.
    apply_skin(frame, translucent);
    const QImage expected = plain.grab().toImage();
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << (resized.isValid() ? "resized" : "as foreseen");
  }
  EXPECT_EQ(stretched_skins_held(), 0u) << "every window is gone";
}

TEST(Skin, FramesShareAStretchedCopyAndTheLastOneGoingReleasesIt) {
  const QByteArray png = noisy_translucent_png({80, 60});
  auto first = std::make_unique<Window>(QSize(50, 40));
  auto second = std::make_unique<Window>(QSize(50, 40));
  apply_skin(first->frame, png);
  apply_skin(second->frame, png);
  first->window.grab();
  second->window.grab();
  // Both frames have the same bytes and the same size, so they hold one copy between them.
  EXPECT_EQ(stretched_skins_held(), 1u) << "one copy for both frames";

  // The new size needs a second copy, made at the next paint.
  second->frame->resize(70, 30);
  second->window.grab();
  EXPECT_EQ(stretched_skins_held(), 2u);
  first.reset();
  // Destroying the first window leaves no frame at 50 by 40, so that copy is released.
  EXPECT_EQ(stretched_skins_held(), 1u) << "the first frame's size is shown by no frame now";

  // A new skin replaces the old one, releasing the 70 by 30 copy of the old skin and holding one
  // of the new.
  apply_skin(second->frame, noisy_translucent_png({60, 60}));
  second->window.grab();
  EXPECT_EQ(stretched_skins_held(), 1u) << "the skin it showed before is released";
  // An empty byte array clears the frame's skin.
  apply_skin(second->frame, {});
  second->window.grab();
  EXPECT_EQ(stretched_skins_held(), 0u) << "a cleared skin holds nothing";
  second.reset();
  EXPECT_EQ(stretched_skins_held(), 0u);
}

TEST(Skin, ADecodeBegunAheadGivesThePictureDecodedInPlace) {
  TempRunFolder run_folder;
  QFile shipped(run_folder.file("skin/change_skin/2.png"));
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  for (const QByteArray& png : {shipped.readAll(), noisy_translucent_png({120, 90})}) {
    // The cache is emptied before each decode, so the in-place decode and the decode begun ahead
    // each start from nothing.
    QPixmapCache::clear();
    const QPixmap in_place = decode_skin(png);
    QPixmapCache::clear();
    start_skin_decode(png);
    const QPixmap ahead = decode_skin(png);
    ASSERT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead.toImage(), in_place.toImage());
    // The same cache key means the later decode returned the pixmap already made, not a new
    // decode.
    EXPECT_EQ(decode_skin(png).cacheKey(), ahead.cacheKey()) << "decoded once, then shared";
  }
}
