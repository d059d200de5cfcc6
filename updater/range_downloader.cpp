/*
 * Implements RangeDownloader. init creates the HTTP session, stores the callbacks and sets the
 * default chunk size; the setters change URL, referer, chunk size and save path only while
 * initialised and idle. start runs the whole download synchronously, one ranged GET per pass. It
 * appends each chunk to the save file, reports progress after every chunk and reports status once
 * at the end. close resets everything and raises generation_. start compares that value after each
 * request and each progress call, so a close made from a handler ends the loop without a status
 * report.
 */
#include "range_downloader.h"

#include <QFile>

#include "download_math.h"
#include "http_session.h"

const QString RangeDownloader::kNotInitialised = QStringLiteral("没有初始化");
const QString RangeDownloader::kBusy = QStringLiteral("正在下载中……");
const QString RangeDownloader::kFileNotOpened = QStringLiteral("本地文件无法打开");
const QString RangeDownloader::kFileNotWritten = QStringLiteral("本地文件无法写入");
const QString RangeDownloader::kTimedOut = QStringLiteral("数据下载超时，建议重试。");
const QString RangeDownloader::kAborted = QStringLiteral("用户中止了下载");
const QString RangeDownloader::kNoRanges = QStringLiteral("服务器不支持断点续传！");
const QString RangeDownloader::kLengthUnknown = QStringLiteral("文件长度未知！");
const QString RangeDownloader::kBadRange = QStringLiteral("下载的数据不完整，建议重试。");
const QString RangeDownloader::kComplete = QStringLiteral("下载完毕");

namespace {
// A request may take this long per byte of its range.
constexpr std::int64_t kTimeoutMsPerByte = 10;
}  // namespace

RangeDownloader::RangeDownloader() = default;

// Closing aborts a running request before the members are cleared.
RangeDownloader::~RangeDownloader() { close(); }

void RangeDownloader::close() {
  abort();
  request_object.reset();  // a start() under way keeps its own reference until it returns
  initialised = busy = abort_requested = false;
  timeout_ms = downloaded_bytes = total_bytes = chunk_bytes = 0;
  progress_callback = nullptr;
  status_callback = nullptr;
  save_path.clear();
  status_text.clear();
  referer.clear();
  url.clear();
  // Lets a start() still on the stack notice the close through closed_meanwhile.
  ++generation_;
}

bool RangeDownloader::init(ProgressHandler progress, StatusHandler status) {
  // A second init is refused until close. If the session cannot be created, the object stays
  // uninitialised.
  if (initialised || busy) return false;
  auto session = std::make_shared<HttpSession>();
  if (!session->valid()) return false;
  request_object = std::move(session);
  initialised = true;
  busy = false;
  progress_callback = std::move(progress);
  status_callback = std::move(status);
  downloaded_bytes = total_bytes = 0;
  abort_requested = false;
  // Default chunk of 10240 bytes with a timeout of 102400 ms, that is 10 ms per byte.
  chunk_bytes = 10240;
  timeout_ms = chunk_bytes * kTimeoutMsPerByte;
  return true;
}

// Ignored unless initialised and idle. The timeout is recomputed with the chunk, so a setting of 4
// gives 4096 bytes and 40960 ms.
void RangeDownloader::set_buffer_size(std::uint8_t kilobytes) {
  if (!initialised || busy) return;
  chunk_bytes = download::chunk_bytes_for(kilobytes);
  timeout_ms = chunk_bytes * kTimeoutMsPerByte;
}

void RangeDownloader::set_url(const QString& new_url, const QString& new_referer) {
  if (!initialised || busy) return;
  url = new_url;
  referer = new_referer;
}

bool RangeDownloader::set_save_path(const QString& path) {
  if (!initialised || busy) return false;
  save_path = path;
  return true;
}

// Leaves url, save path, chunk size and callbacks in place, so start can be called again to
// resume.
void RangeDownloader::reset_counters() {
  busy = abort_requested = false;
  downloaded_bytes = total_bytes = 0;
}

void RangeDownloader::report_status() {
  // A copy: the handler may close this object, which drops the stored one while it runs.
  StatusHandler handler = status_callback;
  if (!handler) return;
  // With no session the status is 0. The percent uses the counters as they stand, before start
  // resets them.
  handler(url, request_object ? request_object->last_status() : 0, status_text,
          download::percent_of(downloaded_bytes, total_bytes));
}

void RangeDownloader::abort() {
  // Only a running start can be aborted; otherwise nothing is flagged.
  if (!busy) return;
  abort_requested = true;
  if (request_object) request_object->abort();
}

bool RangeDownloader::start() {
  if (!initialised) {
    status_text = kNotInitialised;
    report_status();
    return false;
  }
  if (busy) {
    status_text = kBusy;
    report_status();
    return false;
  }
  QFile file(save_path);
  // Append mode keeps what an earlier attempt wrote, and the file's length is where the next range
  // begins.
  if (save_path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
    status_text = kFileNotOpened;
    report_status();
    return false;
  }
  // A partial file of 30720 bytes with 10240-byte chunks next asks for "bytes=30720-40959".
  std::int64_t position = file.size();
  downloaded_bytes = position;
  busy = true;
  status_text.clear();
  abort_requested = false;

  // This local reference keeps the session alive if a handler closes the object and drops
  // request_object.
  const std::shared_ptr<HttpSession> session = request_object;
  const std::uint64_t generation = generation_;
  // The generation is copied once here; close raises generation_, so the two then differ.
  const auto closed_meanwhile = [&] { return generation != generation_; };
  int percent = 0;

  for (;;) {
    const HttpHeaders headers = {
        {"Referer", referer.toUtf8()},
        {"Accept", "*/*"},
        {"User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
        {"Range", download::range_header_value(position, chunk_bytes)},
        {"Content-Type", "application/octet-stream"},
        {"Pragma", "no-cache"},
        {"Cache-Control", "no-cache"},
    };
    // One byte more than the range may hold shows a server that sends too much.
    const HttpAnswer answer = session->get({url.toUtf8(), headers, chunk_bytes + 1, timeout_ms});
    // If close ran while the request was out, the object has been reset, and nothing more is
    // written or reported.
    if (closed_meanwhile()) break;
    if (answer.end == HttpAnswer::End::TimedOut || answer.end == HttpAnswer::End::Aborted) {
      status_text = answer.end == HttpAnswer::End::TimedOut ? kTimedOut : kAborted;
      break;
    }
    // Failed with status 0 means no HTTP answer arrived at all.
    if (answer.end == HttpAnswer::End::Failed && answer.status == 0) {
      // No answer at all: why, in the shop's words.
      status_text = transfer_failure_text(answer.failure, QString::fromUtf8(kUpdateServerName), answer.error);
      break;
    }
    // Error statuses other than 416 end the loop with the server's reason text; a 416 is checked
    // below as a possibly finished file.
    if (answer.status > 299 && answer.status != 416) {
      status_text = QString::fromLatin1(answer.status_text);
      break;
    }
    // Any other 2xx, such as 200 for the whole file, means the server did not answer with a range.
    if (answer.status != 206 && answer.status != 416) {
      status_text = kNoRanges;
      break;
    }
    const auto range = download::parse_content_range(answer.header("Content-Range"));
    // Without a total there is no way to know when to stop.
    if (!range || range->total < 0) {
      status_text = kLengthUnknown;
      break;
    }
    if (total_bytes != 0 && range->total != total_bytes) {
      status_text = kBadRange;  // the file on the server changed between two ranges
      break;
    }
    bool complete = false;
    if (answer.status == 416) {
      // Nothing is left to fetch only when the local file is exactly as long as the server's.
      if (range->total != position) {
        status_text = QString::fromLatin1(answer.status_text);
        break;
      }
      // A local file of 50000 bytes with a total of 50000 sets the counters and ends the loop with
      // kComplete.
      total_bytes = range->total;
      downloaded_bytes = position;
      complete = true;
    } else {
      // Bounds are inclusive: 0-10239 is 10240 bytes.
      const std::int64_t length = range->last - range->first + 1;
      // The range must start where the file ends, fit in the chunk, arrive whole and match the
      // body, so every byte is appended at its own offset.
      if (range->first != position || length > chunk_bytes || answer.end != HttpAnswer::End::Complete ||
          answer.body.size() != length) {
        status_text = kBadRange;
        break;
      }
      if (file.write(answer.body) != length || !file.flush()) {
        status_text = kFileNotWritten;
        break;
      }
      // The first chunk fixes the total; later chunks are checked against it above.
      if (total_bytes == 0) total_bytes = range->total;
      downloaded_bytes += length;
      position = range->last + 1;
      // With a total of 25000 and 10240-byte chunks, the counter goes 10240, then 20480, then
      // 25000 on the third chunk, whose range is 20480-24999.
      complete = downloaded_bytes == total_bytes;
    }
    percent = download::percent_of(downloaded_bytes, total_bytes);

    // Speed is computed from the chunk size requested, not from the bytes received.
    const int speed = download::speed_kb_per_s(chunk_bytes, answer.elapsed_ms);
    // The handler is copied before the call, for the same reason as in report_status.
    if (ProgressHandler handler = progress_callback) handler(save_path, total_bytes, speed, percent);
    if (closed_meanwhile()) break;
    if (complete) {
      status_text = kComplete;
      break;
    }
    // The abort flag is checked only after the chunk is written, so a chunk already received is
    // kept.
    if (abort_requested) break;
  }

  file.close();
  // A close during the loop has already reset the object; no status is reported then.
  if (closed_meanwhile()) {
    reset_counters();
    return false;
  }
  // Only the complete text counts as success; every other ending reports its status and returns
  // false.
  const bool done = status_text == kComplete;
  report_status();
  reset_counters();
  return done;
}
