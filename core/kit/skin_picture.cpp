/*
 * Reads the chosen skin number from the run folder's skin.ini, loads that numbered PNG into the
 * shared program state, then either puts it on a frame or starts its decode. Both entry points
 * load first, because apply_skin and start_skin_decode read state().skin_picture.
 */
#include "core/kit/skin_picture.h"

#include <QFile>

#include "core/kit/skin.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ini_file.h"

namespace {

QByteArray skin_picture_bytes(int n) {
  QFile f(get_current_directory() + "/skin/change_skin/" + QString::number(n) + ".png");
  // A file that cannot be opened gives empty bytes, which clear the frame.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int chosen_skin_number() {
  const QString number = read_ini_value("皮肤", "皮肤", skin_ini_file(get_current_directory()));
  return static_cast<int>(text_to_number(number));
}

}  // namespace

void load_skin_picture(int n) { state().skin_picture = skin_picture_bytes(n); }

void begin_chosen_skin_decode() {
  load_skin_picture(chosen_skin_number());
  start_skin_decode(state().skin_picture);
}

QString skin_ini_file(const QString& folder) { return folder + "/skin/change_skin/skin.ini"; }

void apply_chosen_skin(QWidget* skin_frame) {
  load_skin_picture(chosen_skin_number());
  apply_skin(skin_frame, state().skin_picture);
}
