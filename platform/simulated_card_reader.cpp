/*
 * Plays a card reader over one file. Each block read or write checks the handle and block number,
 * then reads the whole file: a missing file means no card, and a file of the wrong size means a
 * damaged card. A write puts one block into that copy and saves the whole file again.
 */
#include "simulated_card_reader.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// Blocks run from 0 to kCardBlockCount - 1; anything else fails before the file is touched.
bool valid_block(int block) { return block >= 0 && block < kCardBlockCount; }
}  // namespace

QString simulated_card_folder(const QString& run_folder) { return run_folder + "/card"; }

// Opening only makes sure the folder exists: the handle is the fixed kHandle, or 0 when the folder
// cannot be made.
int SimulatedCardReader::open() { return QDir().mkpath(folder_) ? kHandle : 0; }

QString SimulatedCardReader::version(int handle) { return handle == kHandle ? QString(kVersion) : QString(); }

int SimulatedCardReader::read_block(int handle, int block, QByteArray* data) {
  if (handle != kHandle || !valid_block(block)) return kCardFailed;
  QFile file(card_file());
  if (!file.exists()) return kCardNoCard;
  if (!file.open(QIODevice::ReadOnly)) return kCardFailed;
  const QByteArray card = file.readAll();
  // A card of the wrong size is damaged, not absent.
  if (card.size() != kCardBlockSize * kCardBlockCount) return kCardFailed;
  *data = card.mid(block * kCardBlockSize, kCardBlockSize);
  return kCardDone;
}

int SimulatedCardReader::write_block(int handle, int block, const QByteArray& data) {
  if (handle != kHandle || !valid_block(block) || data.size() != kCardBlockSize) return kCardFailed;
  QFile file(card_file());
  if (!file.exists()) return kCardNoCard;
  if (!file.open(QIODevice::ReadOnly)) return kCardFailed;
  QByteArray card = file.readAll();
  file.close();
  if (card.size() != kCardBlockSize * kCardBlockCount) return kCardFailed;
  // Block 3 covers bytes 3 × kCardBlockSize onward for kCardBlockSize bytes; every other block
  // keeps the bytes just read.
  card.replace(block * kCardBlockSize, kCardBlockSize, data);
  // Written whole or not at all: a card taken away mid-write must not end up half written.
  QSaveFile out(card_file());
  if (!out.open(QIODevice::WriteOnly) || out.write(card) != card.size() || !out.commit()) return kCardFailed;
  return kCardDone;
}
