#pragma once
#include <QString>

#include "card_reader.h"

// A reader for shops without RF hardware and for tests: the card lying on it is the file
// card.bin (64 blocks of 16 bytes) in a folder; no file means no card. The command `rfcard`
// puts, shows and removes that file.
class SimulatedCardReader : public CardReader {
 public:
  explicit SimulatedCardReader(QString folder) : folder_(std::move(folder)) {}

  static constexpr int kHandle = 1;
  static constexpr const char* kVersion = "SIM-RF 1.0";

  int open() override;
  QString version(int handle) override;
  void beep(int handle, int milliseconds) override {}
  int read_block(int handle, int block, QByteArray* data) override;
  int write_block(int handle, int block, const QByteArray& data) override;
  void close(int handle) override {}

  QString card_file() const { return folder_ + "/card.bin"; }

  // The card file: a blank card is all zero bytes.
  static QByteArray blank_card() { return QByteArray(kCardBlockSize * kCardBlockCount, '\0'); }

 private:
  QString folder_;
};

// The folder of the simulated card below a run folder.
QString simulated_card_folder(const QString& run_folder);
