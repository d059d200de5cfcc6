/*
 * Implements the in-memory test reader. Every method takes the one mutex, so a test thread can put
 * or remove cards while the code under test reads and writes. Only kHandle is accepted: with any
 * other handle, calls fail, return empty, or are ignored. open and close only count their calls,
 * and beeps are recorded instead of sounded.
 */
#include "memory_card_reader.h"

int MemoryCardReader::open() {
  std::lock_guard guard(mutex_);
  ++opens_;
  // Repeated opens get the same handle; nothing checks that each open is matched by a close.
  return kHandle;
}

QString MemoryCardReader::version(int handle) {
  std::lock_guard guard(mutex_);
  return handle == kHandle ? version_ : QString();
}

void MemoryCardReader::beep(int handle, int milliseconds) {
  std::lock_guard guard(mutex_);
  if (handle == kHandle) beeps_ << milliseconds;
}

int MemoryCardReader::read_block(int handle, int block, QByteArray* data) {
  std::lock_guard guard(mutex_);
  // A wrong handle, a broken reader or a block outside 0 to kCardBlockCount minus 1 fails before a
  // missing card is reported.
  if (handle != kHandle || broken_ || block < 0 || block >= kCardBlockCount) return kCardFailed;
  if (!card_) return kCardNoCard;
  *data = card_->mid(block * kCardBlockSize, kCardBlockSize);
  return kCardDone;
}

int MemoryCardReader::write_block(int handle, int block, const QByteArray& data) {
  std::lock_guard guard(mutex_);
  // Only whole blocks are written, which keeps the card at its full size.
  if (handle != kHandle || broken_ || block < 0 || block >= kCardBlockCount || data.size() != kCardBlockSize)
    return kCardFailed;
  if (!card_) return kCardNoCard;
  card_->replace(block * kCardBlockSize, kCardBlockSize, data);
  return kCardDone;
}

void MemoryCardReader::close(int handle) {
  std::lock_guard guard(mutex_);
  if (handle == kHandle) ++closes_;
}

void MemoryCardReader::put_card(const QByteArray& card) {
  std::lock_guard guard(mutex_);
  // Pads with zero bytes or truncates to exactly kCardBlockSize times kCardBlockCount bytes.
  card_ = card.leftJustified(kCardBlockSize * kCardBlockCount, '\0', true);
}

void MemoryCardReader::remove_card() {
  std::lock_guard guard(mutex_);
  card_.reset();
}

std::optional<QByteArray> MemoryCardReader::card() const {
  std::lock_guard guard(mutex_);
  return card_;
}

void MemoryCardReader::set_version(const QString& text) {
  std::lock_guard guard(mutex_);
  version_ = text;
}

void MemoryCardReader::set_broken(bool broken) {
  std::lock_guard guard(mutex_);
  broken_ = broken;
}

QList<int> MemoryCardReader::beeps() const {
  std::lock_guard guard(mutex_);
  return beeps_;
}

int MemoryCardReader::open_count() const {
  std::lock_guard guard(mutex_);
  return opens_;
}

int MemoryCardReader::close_count() const {
  std::lock_guard guard(mutex_);
  return closes_;
}
