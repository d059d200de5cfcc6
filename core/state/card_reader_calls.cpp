/*
 * Converts card numbers to and from fixed-size, zero-padded GBK blocks. It keeps the program's one
 * reader in the program state, made on first use as the simulated reader of the current folder
 * unless another was set. Every reader call goes through current_card_reader().
 * start_card_reader_worker runs the open and the version query on a worker owned by a window and
 * posts the results back to that window.
 */
#include "core/state/card_reader_calls.h"

#include "core/state/owned_worker.h"
#include "core/state/program_state.h"
#include "gbk.h"
#include "helpers.h"
#include "simulated_card_reader.h"

std::optional<QByteArray> card_number_block(const QString& number) {
  const QByteArray bytes = gbk::encode(number);
  // The limit counts GBK bytes, not characters: each Chinese character takes two bytes, so a
  // Chinese number fits only up to half a block.
  if (bytes.size() > kCardBlockSize) return std::nullopt;
  return bytes.leftJustified(kCardBlockSize, '\0');
}

QString card_number_from_block(const QByteArray& block) {
  // A block with no zero byte is decoded whole.
  const qsizetype end = block.indexOf('\0');
  return gbk::decode(end < 0 ? block : block.left(end));
}

std::shared_ptr<CardReader> current_card_reader() {
  ProgramState& s = state();
  // Made on first use; set_card_reader replaces it, and a null reader there makes the next call
  // create the simulated one again.
  if (!s.card_reader) s.card_reader = std::make_shared<SimulatedCardReader>(simulated_card_folder(get_current_directory()));
  return s.card_reader;
}

void set_card_reader(std::shared_ptr<CardReader> reader) { state().card_reader = std::move(reader); }

int open_card_reader() { return current_card_reader()->open(); }

QString get_card_reader_version(int handle) { return current_card_reader()->version(handle); }

void beep_card_reader(int handle, int milliseconds) { current_card_reader()->beep(handle, milliseconds); }

int read_card_number(int handle, int block, QString* buffer) {
  QByteArray data;
  const int result = current_card_reader()->read_block(handle, block, &data);
  if (result == kCardDone) *buffer = card_number_from_block(data);
  return result;
}

int write_card_block(int handle, int block, const QString& text) {
  const std::optional<QByteArray> data = card_number_block(text);
  // A text too long for one block returns kCardTooLong without calling the reader.
  if (!data) return kCardTooLong;
  return current_card_reader()->write_block(handle, block, *data);
}

void close_card_reader(int handle) { current_card_reader()->close(handle); }

bool start_card_reader_worker(QObject* context, CardReaderStartReport report) {
  // The worker holds its own shared_ptr, so the reader stays alive even if set_card_reader
  // replaces it while calls are under way.
  const std::shared_ptr<CardReader> reader = current_card_reader();
  // The window owns the worker: it hears from it only while it is there, and its end (or the
  // program's) waits for the reader's calls under way (bounded).
  return OwnedWorker::start(context, [reader, report](const WorkerStop&, const OwnedWorker::Post& post) {
    // The handle is posted before any label text, so opened is handed its handle ahead of the
    // texts.
    const int handle = reader->open();
    post([report, handle] {
      if (report.opened) report.opened(handle);
    });
    const auto show = [&](const QString& text) {
      post([report, text] {
        if (report.show) report.show(text);
      });
    };
    // An empty version is taken as a failed open. On success the version is queried twice, before
    // and after the beep, and the second answer is the one shown.
    if (reader->version(handle).isEmpty()) {
      show(kCardReaderFailedText);
    } else {
      show(kCardReaderReadyText);
      reader->beep(handle, 10);
      show(kCardReaderVersionPrefix + reader->version(handle));
    }
  });
}
