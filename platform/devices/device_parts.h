/*
 * Declares the functions behind the devices module's call table. They cover HTTP and SMTP
 * transfers, listing printers and choosing the default one, receipt printing, and playing and
 * stopping PCM sound.
 */
#pragma once
// The parts of the devices module, gathered into its table by module_entry.cpp.
#include "device_calls.h"

void* curl_http_open();
void curl_http_close(void* session);
HttpAnswer curl_http_get(void* session, const HttpRequest& request, const bool* abort, const std::atomic<bool>* stop);
QString curl_smtp_exchange(const SmtpAccount& account, const SmtpMail* mail, const std::atomic<bool>* stop);
QStringList qt_printer_names();
QString qt_default_printer_name();
// Returns false when the name is empty or names no destination CUPS lists; otherwise it returns
// whether saving the destinations with the new default succeeded.
bool cups_set_default_printer(const QString& name);
PrintResult qt_print_text(const QString& pdf_path, const QString& text, int copies, int job_wait_ms);
void qt_play_pcm(const QByteArray& wav, const WavInfo& info, bool wait);
void qt_stop_sound();
