#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

#include "card_reader.h"

// A reader held in memory, for tests: a card can be put on it and taken off, its version
// text set (empty: the reader does not answer), and the calls made are recorded.
class MemoryCardReader : public CardReader {
 public:
  static constexpr int kHandle = 7;

  int open() override;
  QString version(int handle) override;
  void beep(int handle, int milliseconds) override;
  int read_block(int handle, int block, QByteArray* data) override;
  int write_block(int handle, int block, const QByteArray& data) override;
  void close(int handle) override;

  // A card of 64 blocks; blocks not given are zero bytes.
  void put_card(const QByteArray& card = QByteArray(kCardBlockSize * kCardBlockCount, '\0'));
  void remove_card();
  std::optional<QByteArray> card() const;
  void set_version(const QString& text);
  // Every read or write fails as a broken reader would.
  void set_broken(bool broken);

  QList<int> beeps() const;
  int open_count() const;
  int close_count() const;

 private:
  mutable std::mutex mutex_;
  std::optional<QByteArray> card_;
  QString version_ = "MEM-RF 2.0";
  bool broken_ = false;
  QList<int> beeps_;
  int opens_ = 0;
  int closes_ = 0;
};
