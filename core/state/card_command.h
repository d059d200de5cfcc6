#pragma once
#include <QString>
#include <QStringList>

class QTextStream;

// The command `rfcard` for the simulated reader of a run folder: puts a card on it (blank, or
// with a card number in blocks 2 and 9 as an issued card has), shows what lies on it, takes
// it away. Returns the process exit code; messages go to out.
//   rfcard put [NUMBER]   rfcard show   rfcard remove      (option: --run-folder DIR)
int run_card_command(const QStringList& arguments, const QString& default_run_folder, QTextStream& out);
