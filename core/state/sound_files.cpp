/*
 * Stops any sound, then hands a file below the current folder to play_wav, or empty data when it
 * cannot be opened.
 */
#include "core/state/sound_files.h"

#include <QFile>

#include "helpers.h"
#include "sound_player.h"

void play_sound_file(const QString& relative_path) {
  stop_sound();
  QFile file(get_current_directory() + "/" + relative_path);
  play_wav(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}
