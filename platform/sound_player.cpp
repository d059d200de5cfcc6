/*
 * Reads a WAV header to find its PCM format and data, and hands the bytes to device_calls() only
 * when that format is usable. play_wav first tells the test observer, then stops any sound already
 * playing. So even bytes that do not parse stop the previous sound and are still seen by tests.
 */
#include "sound_player.h"

#include "device_calls.h"

#include <QtEndian>


namespace {

std::function<void(const QByteArray&)>& observer() {
  static std::function<void(const QByteArray&)> o;
  return o;
}

// Both read little-endian at the offset; callers must have checked that the bytes are there.
quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

}  // namespace

WavInfo parse_wav(const QByteArray& wav) {
  WavInfo info;
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return info;
  qsizetype at = 12;
  bool have_format = false;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const qsizetype size = u32(wav, at + 4);
    const qsizetype body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
      if (u16(wav, body) != 1) return info;  // PCM only
      info.channels = u16(wav, body + 2);
      info.sample_rate = static_cast<int>(u32(wav, body + 4));
      info.bits_per_sample = u16(wav, body + 14);
      have_format = true;
    } else if (id == "data") {
      info.data_offset = body;
      // A data size that runs past the end of the bytes is cut to what is there.
      info.data_size = qMin(size, wav.size() - body);
      info.valid = have_format && info.channels > 0 && info.sample_rate > 0 &&
                   (info.bits_per_sample == 8 || info.bits_per_sample == 16);
      return info;
    }
    // Chunks are padded to an even size: a chunk of 17 bytes at 12 puts the next one at 12 + 8 +
    // 17 + 1 = 38.
    at = body + size + (size & 1);
  }
  return info;
}

void stop_sound() { device_calls().stop_sound(); }

void play_wav(const QByteArray& wav, bool wait) {
  if (observer()) observer()(wav);
  stop_sound();
  const WavInfo info = parse_wav(wav);
  if (info.valid) device_calls().play_pcm(wav, info, wait);
}

void set_sound_observer(std::function<void(const QByteArray&)> o) { observer() = std::move(o); }
