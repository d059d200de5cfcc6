/*
 * Reads which skin the settings choose, decodes its PNG from the run folder once into a pixmap
 * kept for the process, and stretches it over a frame as its backmost child.
 */
#include "skin_backdrop.h"

#include <QFile>
#include <QLabel>

#include "core/kit/skin_picture.h"
#include "ini_file.h"

namespace bench {

QString run_file_path(const QString& relative) { return QStringLiteral(BUFFETPOS_RUN_DIR "/") + relative; }

QByteArray chosen_skin_bytes() {
  // A setting that is not a number names 0.png through toInt.
  const QString number = read_ini_value("皮肤", "皮肤", skin_ini_file(BUFFETPOS_RUN_DIR));
  QFile f(run_file_path("skin/change_skin/" + QString::number(number.toInt()) + ".png"));
  // A missing file gives empty bytes, on which loadFromData fails.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QPixmap& kept_skin() {
  static QPixmap kept;
  return kept;
}

bool keep_chosen_skin() { return kept_skin().loadFromData(chosen_skin_bytes(), "PNG"); }

void put_kept_skin(QWidget* frame) {
  auto* skin = new QLabel(frame);
  skin->setPixmap(kept_skin());
  skin->setScaledContents(true);
  skin->setGeometry(frame->rect());
  // Below the frame's other children.
  skin->lower();
}

}  // namespace bench
