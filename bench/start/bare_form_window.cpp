// The like-for-like floor of the start-up benchmark: a program that links only Qt Widgets and
// shows the login window's own form as the window shows it (the skin stretched over its frame,
// the banner, the link, the Chinese font) with none of the program's work. Prints what ShownProbe
// prints at its first painted frame (no wait: 0).
//   bench_start_bare_form <spawn time, ns> <skin picture> <banner picture>
#include <QApplication>
#include <QPainter>

#include "shown_probe.h"
#include "ui_LoginWindow.h"

namespace {

// Paints the skin stretched over the frame, as the program's skin frames are painted.
class Skin : public QObject {
 public:
  explicit Skin(QPixmap picture) : picture_(std::move(picture)) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(o);
      if (stretched_.size() != w->size()) stretched_ = picture_.scaled(w->size());
      QPainter(w).drawPixmap(0, 0, stretched_);
    }
    return false;
  }

 private:
  QPixmap picture_, stretched_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const qint64 spawned = QByteArray(argv[1]).toLongLong();
  QApplication app(argc, argv);
  QFont font = QApplication::font();
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei")});
  QApplication::setFont(font);
  ShownProbe probe(spawned, "QWidget");
  app.installEventFilter(&probe);
  QWidget w;
  Ui::LoginWindow form;
  form.setupUi(&w);
  form.超级链接框1->setText("<a href=\"http://localhost/\">官方网站</a>");
  Skin skin(QPixmap(QString::fromLocal8Bit(argv[2])));
  form.窗口EX1->installEventFilter(&skin);
  form.底图画板->setPixmap(QPixmap(QString::fromLocal8Bit(argv[3])));
  form.底图画板->setScaledContents(true);
  w.show();
  return app.exec();
}
