#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The helper programs of the tests (the database server and its tools, cupsd, lpadmin,
// pdftotext), started with posix_spawn. After QProcess::start (Qt 6.4) ThreadSanitizer no longer
// sees the locks of the thread that started it and reports races on data locked correctly, so no
// test support starts a program through QProcess.

enum class HelperOutput {
  Discard,   // standard output and error go to /dev/null
  Standard,  // standard output is kept, error discarded
  Merged,    // both are kept, in the order written
};

struct HelperRun {
  int exit_code = -1;  // -1: not started, ended by a signal or out of time (then killed)
  QByteArray output;
};

// Runs the program (found on PATH when the name has no slash) to its end, waiting timeout_ms at
// most; its standard input is /dev/null.
HelperRun run_helper(const QString& program, const QStringList& args, HelperOutput output = HelperOutput::Discard,
                     int timeout_ms = 30000);

// Starts the program in the background, its standard output and error appended to log_file
// (/dev/null when empty); its pid, 0 when it could not start. It stays this process's child:
// reap_helper takes its exit status once it is gone (process_gone), so that no zombie stays.
qint64 start_helper(const QString& program, const QStringList& args, const QString& log_file = {});
void reap_helper(qint64 pid);
