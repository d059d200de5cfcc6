#pragma once
#include <QString>

// Plays a WAV file below the current folder once, not waited for, stopping any sound playing;
// a missing file plays nothing.
void play_sound_file(const QString& relative_path);

// The staff-call sounds of wav/.
inline void play_staff_call(const QString& file_name) { play_sound_file("wav/" + file_name); }
