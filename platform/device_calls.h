#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>

#include "http_session.h"
#include "receipt_printer.h"
#include "smtp_client.h"
#include "sound_player.h"

// What needs libcurl, Qt Print Support with CUPS or Qt Multimedia lives in a module of its own,
// libbuffetpos_devices.so beside the program, loaded at its first use: the login window shows
// without those libraries and the dozens they bring along. The module fills this table.
struct DeviceCalls {
  // HTTP over libcurl: a session is a multi handle; null when libcurl cannot start.
  void* (*http_open)();
  void (*http_close)(void* session);
  // Stops early once *abort or *stop (when given) turns true; both are read between waits for the
  // network. `stop` is the calling thread's network stop (network_stop.h).
  HttpAnswer (*http_get)(void* session, const HttpRequest& request, const bool* abort, const std::atomic<bool>* stop);
  // One exchange with an SMTP server; without a mail it logs in, says NOOP and quits. Empty
  // when it went through, else why not. The account and addresses are checked by the caller.
  // It ends early, as failed, once *stop (when given) turns true.
  QString (*smtp_exchange)(const SmtpAccount& account, const SmtpMail* mail, const std::atomic<bool>* stop);
  // Printing through Qt Print Support and CUPS; an empty pdf_path means the system's printers.
  QStringList (*printer_names)();
  QString (*default_printer_name)();
  bool (*set_default_printer)(const QString& name);
  // A receipt as PDF pages into the file, or through the default queue, waiting for the job.
  PrintResult (*print_text)(const QString& pdf_path, const QString& text, int copies, int job_wait_ms);
  // Sound through Qt Multimedia: the WAV's PCM data as parse_wav found it.
  void (*play_pcm)(const QByteArray& wav, const WavInfo& info, bool wait);
  void (*stop_sound)();
};

// The module's table, loaded on the first call (thread-safe). Without the module every call
// fails the way its device would be missing: no HTTP client, no printer, silence.
const DeviceCalls& device_calls();
// A folder to look for the module in after the program's own: tests and benchmarks, built outside
// the run folder, name the build's. Counts only before the first call of device_calls().
void set_device_module_folder(const QString& folder);

// The module's one exported function: given the size of the table the program knows, its table,
// or null when the sizes differ. Its name carries the table's layout number, raised whenever the
// table or a type it passes changes: a start that finished an interrupted update goes on running
// the old program beside the new module, and must never call into a table it does not know.
#define BUFFETPOS_DEVICES_ENTRY_FUNCTION buffetpos_device_calls_3
#define BUFFETPOS_DEVICES_NAME_OF(f) #f
#define BUFFETPOS_DEVICES_NAME(f) BUFFETPOS_DEVICES_NAME_OF(f)
#define BUFFETPOS_DEVICES_ENTRY BUFFETPOS_DEVICES_NAME(BUFFETPOS_DEVICES_ENTRY_FUNCTION)
