// Sound through Qt Multimedia, for the devices module.
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

#include <memory>

#include "device_parts.h"
#include "sound_player.h"

namespace {

// The sound under way. The sink reads from buffer, which reads from data, so all three must
// outlive playback and are torn down together.
struct Playing {
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QBuffer> buffer;
  QByteArray data;
};

// One shared player per process, which is why qt_play_pcm stops the previous sound before starting
// its own.
Playing& current() {
  static Playing p;
  return p;
}

}  // namespace

void qt_stop_sound() {
  Playing& p = current();
  // The sink is stopped and destroyed before the buffer it reads from.
  if (p.sink) p.sink->stop();
  p.sink.reset();
  p.buffer.reset();
  p.data.clear();
}

void qt_play_pcm(const QByteArray& wav, const WavInfo& info, bool wait) {
  qt_stop_sound();
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setChannelCount(info.channels);
  format.setSampleRate(info.sample_rate);
  format.setSampleFormat(info.bits_per_sample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return;

  Playing& p = current();
  // Only the sample bytes are kept: data_size bytes starting at data_offset in the whole file.
  p.data = wav.mid(info.data_offset, info.data_size);
  p.buffer = std::make_unique<QBuffer>(&p.data);
  p.buffer->open(QIODevice::ReadOnly);
  p.sink = std::make_unique<QAudioSink>(device, format);
  p.sink->start(p.buffer.get());
  if (!wait) return;

  // Example: 44100 Hz, 2 channels, 16 bits gives 176400 bytes a second, so 352800 bytes last 2000
  // ms.
  const qint64 bytes_per_second = static_cast<qint64>(info.sample_rate) * info.channels * info.bits_per_sample / 8;
  const qint64 duration_ms = bytes_per_second > 0 ? p.data.size() * 1000 / bytes_per_second : 0;
  QEventLoop loop;
  QObject::connect(p.sink.get(), &QAudioSink::stateChanged, &loop, [&loop](QAudio::State s) {
    if (s == QAudio::IdleState || s == QAudio::StoppedState) loop.quit();
  });
  // The extra second is a margin, so a sink that never reports idle or stopped still ends the
  // wait; in the example above the timer fires at 3000 ms.
  QTimer::singleShot(static_cast<int>(duration_ms + 1000), &loop, &QEventLoop::quit);
  loop.exec();
  qt_stop_sound();
}

