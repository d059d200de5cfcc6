#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class HttpSession;

// Downloads one file over HTTP in consecutive byte ranges of a fixed size and appends each
// answer to a local file, so an interrupted download resumes where the local file ends.
class RangeDownloader {
 public:
  using ProgressHandler =
      std::function<void(const QString& save_path, std::int64_t total_bytes, int speed_kb, int percent)>;
  using StatusHandler =
      std::function<void(const QString& url, int http_status, const QString& status_text, int percent)>;

  // Outcome texts of start().
  static const QString kNotInitialised;
  static const QString kBusy;
  static const QString kFileNotOpened;
  static const QString kFileNotWritten;
  static const QString kTimedOut;
  static const QString kAborted;
  static const QString kNoRanges;
  static const QString kLengthUnknown;
  static const QString kBadRange;
  static const QString kComplete;

  RangeDownloader();
  virtual ~RangeDownloader();
  RangeDownloader(const RangeDownloader&) = delete;
  RangeDownloader& operator=(const RangeDownloader&) = delete;

  virtual void close();
  virtual bool init(ProgressHandler progress, StatusHandler status);
  virtual void set_buffer_size(std::uint8_t kilobytes);
  virtual void set_url(const QString& url, const QString& referer);
  virtual bool set_save_path(const QString& path);
  virtual bool start();
  virtual void reset_counters();
  virtual void report_status();
  virtual void abort();

  const QString& status() const { return status_text; }

 protected:
  std::shared_ptr<HttpSession> request_object;
  bool initialised = false;
  QString url;
  QString referer;
  std::int64_t timeout_ms = 0;
  QString status_text;
  QString save_path;
  bool busy = false;
  std::int64_t downloaded_bytes = 0;
  ProgressHandler progress_callback;
  StatusHandler status_callback;
  std::int64_t total_bytes = 0;
  bool abort_requested = false;
  std::int64_t chunk_bytes = 0;

 private:
  // Raised by close(), so a start() that is still unwinding sees that it was closed under it.
  std::uint64_t generation_ = 0;
};
