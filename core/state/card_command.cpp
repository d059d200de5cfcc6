/*
 * Implements the rfcard command against the simulated reader of a run folder. run_card_command
 * strips an optional leading --run-folder pair, takes the verb, checks its argument count, and
 * hands the reader to put_card, show_card or remove_card. Exit codes: 0 on success, 1 when a file
 * or the reader fails, 2 for bad usage or a number too long for a block, and 3 when show finds no
 * card. put writes a whole card image file directly, show reads the number block through the
 * reader, and remove deletes the card file.
 */
#include "core/state/card_command.h"

#include <QFile>
#include <QTextStream>

#include "core/state/card_reader_calls.h"
#include "simulated_card_reader.h"

namespace {

const char* const kUsage =
    "usage: rfcard [--run-folder DIR] put [NUMBER] | show | remove\n"
    "  put     lays a card on the simulated reader (blank, or issued with NUMBER)\n"
    "  show    prints the card number on the reader\n"
    "  remove  takes the card away\n";

// The image starts as a blank card. A given number is turned into one block and copied over both
// the number block and the issue block, each at block index times kCardBlockSize.
int put_card(SimulatedCardReader& reader, const QStringList& rest, QTextStream& out) {
  QByteArray card = SimulatedCardReader::blank_card();
  if (!rest.isEmpty()) {
    const auto block = card_number_block(rest.first());
    if (!block) {
      out << "card number longer than " << kCardBlockSize << " bytes: " << rest.first() << "\n";
      return 2;
    }
    card.replace(kCardNumberBlock * kCardBlockSize, kCardBlockSize, *block);
    card.replace(kCardIssueBlock * kCardBlockSize, kCardBlockSize, *block);
  }
  // A zero from open is read as a failure to make the card folder; after that the card file is
  // written directly, not through write_block.
  if (reader.open() == 0) {
    out << "cannot make the card folder of " << reader.card_file() << "\n";
    return 1;
  }
  QFile file(reader.card_file());
  // A short write or a failed flush counts as a failure, just like a file that cannot be opened.
  if (!file.open(QIODevice::WriteOnly) || file.write(card) != card.size() || !file.flush()) {
    out << "cannot write " << reader.card_file() << "\n";
    return 1;
  }
  out << "card on the reader: " << (rest.isEmpty() ? QString("(blank)") : rest.first()) << "\n";
  return 0;
}

int show_card(SimulatedCardReader& reader, QTextStream& out) {
  QByteArray block;
  switch (reader.read_block(SimulatedCardReader::kHandle, kCardNumberBlock, &block)) {
    case kCardDone:
      out << "card number: " << card_number_from_block(block) << "\n";
      return 0;
    case kCardNoCard:
      out << "no card on the reader\n";
      return 3;
    default:
      out << "the card cannot be read: " << reader.card_file() << "\n";
      return 1;
  }
}

int remove_card(SimulatedCardReader& reader, QTextStream& out) {
  // With no card file present, remove still succeeds and prints the same message.
  if (QFile::exists(reader.card_file()) && !QFile::remove(reader.card_file())) {
    out << "cannot remove " << reader.card_file() << "\n";
    return 1;
  }
  out << "no card on the reader\n";
  return 0;
}

}  // namespace

int run_card_command(const QStringList& arguments, const QString& default_run_folder, QTextStream& out) {
  QStringList rest = arguments;
  QString run_folder = default_run_folder;
  // The option counts only as the first argument with a value after it; for example, "--run-folder
  // /tmp/x show" sets the folder to /tmp/x and leaves ["show"]. A lone "--run-folder" stays in
  // rest, becomes the verb, and gets the usage text with code 2.
  if (rest.size() >= 2 && rest.first() == "--run-folder") {
    run_folder = rest.at(1);
    rest = rest.mid(2);
  }
  if (rest.isEmpty()) {
    out << kUsage;
    return 2;
  }
  SimulatedCardReader reader(simulated_card_folder(run_folder));
  const QString verb = rest.takeFirst();
  // Each verb also checks its argument count; "put 12 34" has two arguments, so it falls through
  // to the usage text.
  if (verb == "put" && rest.size() <= 1) return put_card(reader, rest, out);
  if (verb == "show" && rest.isEmpty()) return show_card(reader, out);
  if (verb == "remove" && rest.isEmpty()) return remove_card(reader, out);
  out << kUsage;
  return 2;
}
