/*
 * Exports the module's entry point, which hands out one static table of its device functions.
 */
#include "device_parts.h"

extern "C" __attribute__((visibility("default"))) const DeviceCalls* BUFFETPOS_DEVICES_ENTRY_FUNCTION(
    std::size_t table_size) {
  // A caller built against another DeviceCalls layout gets null rather than a table it would
  // misread.
  if (table_size != sizeof(DeviceCalls)) return nullptr;
  static const DeviceCalls calls = {curl_http_open,   curl_http_close,          curl_http_get,
                                    curl_smtp_exchange, qt_printer_names,       qt_default_printer_name,
                                    cups_set_default_printer, qt_print_text,    qt_play_pcm,
                                    qt_stop_sound};
  return &calls;
}
