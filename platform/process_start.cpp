/*
 * Starts a program through Qt without waiting for it, reporting only whether it started.
 */
#include "process_start.h"

#include <QProcess>

bool start_program_detached(const QString& program, const QStringList& arguments, const QString& working_folder) {
  return QProcess::startDetached(program, arguments, working_folder);
}
