#include "core/kit/skin_picture.h"

#include <QFile>

#include "core/kit/skin.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ini_file.h"

void load_skin_picture(int n) {
  QFile f(get_current_directory() + "/skin/change_skin/" + QString::number(n) + ".png");
  state().skin_picture = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString skin_ini_file(const QString& folder) { return folder + "/skin/change_skin/skin.ini"; }

void apply_chosen_skin(QWidget* skin_frame) {
  const QString number = read_ini_value("皮肤", "皮肤", skin_ini_file(get_current_directory()));
  load_skin_picture(static_cast<int>(text_to_number(number)));
  apply_skin(skin_frame, state().skin_picture);
}
