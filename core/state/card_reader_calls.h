#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "card_reader.h"

class QObject;

// The card layout: the card number is GBK text followed by zero bytes in one block.
// A number longer than a block is refused (nullopt), never cut to fit.
std::optional<QByteArray> card_number_block(const QString& number);
// The text of a block up to its first zero byte.
QString card_number_from_block(const QByteArray& block);

// The reader of this run: the one a test put in place, else the simulated reader of the run
// folder (run folder/card). Shared so that a worker keeps it alive while it talks to it.
std::shared_ptr<CardReader> current_card_reader();
void set_card_reader(std::shared_ptr<CardReader> reader);

// The program's calls to the reader, on the calling thread, through current_card_reader().
int open_card_reader();
QString get_card_reader_version(int handle);
void beep_card_reader(int handle, int milliseconds);
// Reads a block; on kCardDone *buffer is the text up to the first zero byte, otherwise it is
// left as it was. kCardNoCard: ask for the card; other results: the reader failed.
int read_card_number(int handle, int block, QString* buffer);
// Writes the text as one block padded with zero bytes; kCardTooLong when it does not fit.
int write_card_block(int handle, int block, const QString& text);
void close_card_reader(int handle);

// The main window's start-up worker: opens the reader once on a worker thread, then reports
// the handle and each text of the reader label ("读卡器初始化失败", or "读卡器初始化成功" and
// then "设备版本信息：" + the version after a 10 ms beep). Both callbacks run on the window
// thread, and only while `context` still exists; the worker never touches a widget. The worker
// belongs to `context`: its end, or the program's, ends it (owned_worker.h). False when the
// thread could not start.
struct CardReaderStartReport {
  std::function<void(int handle)> opened;
  std::function<void(const QString& label_text)> show;
};
bool start_card_reader_worker(QObject* context, CardReaderStartReport report);

// Where the start-up worker stands: the reader is usable only once it is Ready.
enum class CardReaderState : int { Loading, Failed, Ready };

// The texts of the reader label.
inline constexpr const char* kCardReaderFailedText = "读卡器初始化失败";
inline constexpr const char* kCardReaderReadyText = "读卡器初始化成功";
inline constexpr const char* kCardReaderVersionPrefix = "设备版本信息：";
