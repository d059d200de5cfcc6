#include "sound_player.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

std::function<void(const QByteArray&)>& observer() {
  static std::function<void(const QByteArray&)> o;
  return o;
}

struct Playing {
  std::unique_ptr<QAudioSink> sink;
  std::unique_ptr<QBuffer> buffer;
  QByteArray data;
};

Playing& current() {
  static Playing p;
  return p;
}

quint32 u32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }

}  // namespace

WavInfo parse_wav(const QByteArray& wav) {
  WavInfo info;
  if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return info;
  qsizetype at = 12;
  bool haveFormat = false;
  while (at + 8 <= wav.size()) {
    const QByteArray id = wav.mid(at, 4);
    const qsizetype size = u32(wav, at + 4);
    const qsizetype body = at + 8;
    if (id == "fmt " && size >= 16 && body + 16 <= wav.size()) {
      if (u16(wav, body) != 1) return info;  // PCM only
      info.channels = u16(wav, body + 2);
      info.sampleRate = static_cast<int>(u32(wav, body + 4));
      info.bitsPerSample = u16(wav, body + 14);
      haveFormat = true;
    } else if (id == "data") {
      info.dataOffset = body;
      info.dataSize = qMin(size, wav.size() - body);
      info.valid = haveFormat && info.channels > 0 && info.sampleRate > 0 &&
                   (info.bitsPerSample == 8 || info.bitsPerSample == 16);
      return info;
    }
    at = body + size + (size & 1);
  }
  return info;
}

void stop_sound() {
  Playing& p = current();
  if (p.sink) p.sink->stop();
  p.sink.reset();
  p.buffer.reset();
  p.data.clear();
}

void play_wav(const QByteArray& wav, bool wait) {
  if (observer()) observer()(wav);
  stop_sound();
  const WavInfo info = parse_wav(wav);
  if (!info.valid) return;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return;
  QAudioFormat format;
  format.setChannelCount(info.channels);
  format.setSampleRate(info.sampleRate);
  format.setSampleFormat(info.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return;

  Playing& p = current();
  p.data = wav.mid(info.dataOffset, info.dataSize);
  p.buffer = std::make_unique<QBuffer>(&p.data);
  p.buffer->open(QIODevice::ReadOnly);
  p.sink = std::make_unique<QAudioSink>(device, format);
  p.sink->start(p.buffer.get());
  if (!wait) return;

  const qint64 bytesPerSecond = static_cast<qint64>(info.sampleRate) * info.channels * info.bitsPerSample / 8;
  const qint64 durationMs = bytesPerSecond > 0 ? p.data.size() * 1000 / bytesPerSecond : 0;
  QEventLoop loop;
  QObject::connect(p.sink.get(), &QAudioSink::stateChanged, &loop, [&loop](QAudio::State s) {
    if (s == QAudio::IdleState || s == QAudio::StoppedState) loop.quit();
  });
  QTimer::singleShot(static_cast<int>(durationMs + 1000), &loop, &QEventLoop::quit);
  loop.exec();
  stop_sound();
}

void set_sound_observer(std::function<void(const QByteArray&)> o) { observer() = std::move(o); }
