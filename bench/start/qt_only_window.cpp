// The floor of the start-up benchmark: a program that links only Qt Widgets and shows a PNG and
// a Chinese label in a Chinese font. Prints what ShownProbe prints at its first painted frame
// (no wait: 0).
//   bench_start_qt_only <spawn time, ns> <picture>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "shown_probe.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const qint64 spawned = QByteArray(argv[1]).toLongLong();
  QApplication app(argc, argv);
  ShownProbe probe(spawned, "QWidget");
  app.installEventFilter(&probe);
  QWidget w;
  w.setFont(QFont("WenQuanYi Micro Hei", 9));
  auto* layout = new QVBoxLayout(&w);
  auto* picture = new QLabel;
  picture->setPixmap(QPixmap(QString::fromLocal8Bit(argv[2])));
  layout->addWidget(picture);
  layout->addWidget(new QLabel("用户登录 收银系统"));
  w.show();
  return app.exec();
}
