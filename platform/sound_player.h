#pragma once
#include <QByteArray>

#include <functional>

// Stand-in for playing a sound held in memory: WAV bytes (PCM) played once. Without an audio
// device (a server, the tests) it stays silent and returns at once.

// Starts playing; with wait, returns when the sound has ended. A new sound stops the previous one.
void play_wav(const QByteArray& wav, bool wait = false);
void stop_sound();

// Tests watch what is played through this.
void set_sound_observer(std::function<void(const QByteArray&)> observer);

struct WavInfo {
  int channels = 0;
  int sample_rate = 0;
  int bits_per_sample = 0;
  qsizetype data_offset = 0;
  qsizetype data_size = 0;
  bool valid = false;
};
WavInfo parse_wav(const QByteArray& wav);
