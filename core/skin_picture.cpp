/*
 * Loads skin picture n from the run folder's skin/change_skin folder into the program state; for
 * example, n = 3 reads 3.png. A file that cannot be opened leaves the picture empty.
 */
#include "skin_picture.h"

#include <QFile>

#include "helpers.h"
#include "program_state.h"

void load_skin_picture(int n) {
  QFile f(get_current_directory() + "/skin/change_skin/" + QString::number(n) + ".png");
  state().skin_picture = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
