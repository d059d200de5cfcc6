#pragma once
#include <QByteArray>
#include <QString>

// An RF membership card holds 64 blocks of 16 bytes. The program uses block 2 (the card
// number, GBK text followed by zero bytes) and writes the same text into block 9 on issue.
inline constexpr int kCardBlockSize = 16;
inline constexpr int kCardBlockCount = 64;
inline constexpr int kCardNumberBlock = 2;
inline constexpr int kCardIssueBlock = 9;

// Results of a block read or write. Callers tell "no card" (ask the cashier to place it) from
// a reader that failed; only kCardDone means the block was read or written.
inline constexpr int kCardDone = 0;
inline constexpr int kCardNoCard = 1;
inline constexpr int kCardFailed = 2;    // reader not open, bad block, unreadable card
inline constexpr int kCardTooLong = 3;   // the text does not fit in one block

// The card reader as the program talks to it. A handle of 0 means "not opened"; every call
// with it fails. Implementations are safe to call from the start-up worker and the window
// thread at the same time.
class CardReader {
 public:
  virtual ~CardReader() = default;
  // Opens the reader; its handle, 0 when there is none.
  virtual int open() = 0;
  // The reader's version text, empty when it does not answer.
  virtual QString version(int handle) = 0;
  virtual void beep(int handle, int milliseconds) = 0;
  // Reads one block into *data (kCardBlockSize bytes on kCardDone).
  virtual int read_block(int handle, int block, QByteArray* data) = 0;
  // Writes one block of exactly kCardBlockSize bytes.
  virtual int write_block(int handle, int block, const QByteArray& data) = 0;
  virtual void close(int handle) = 0;
};
