/*
 * Passes the arguments after the program name, and the executable's folder, to run_card_command.
 */
#include <QCoreApplication>
#include <QTextStream>

#include "core/state/card_command.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  return run_card_command(app.arguments().mid(1), QCoreApplication::applicationDirPath(), out);
}
