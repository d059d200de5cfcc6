// HTTP over libcurl, for the devices module.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "curl_failure.h"
#include "device_parts.h"

namespace {

// How long one wait for network activity may block before events and flags are looked at.
constexpr int kPollMs = 25;

// State shared by both callbacks of one transfer: the answer they fill, the body limit (negative
// means none) and whether that limit stopped the body.
struct Transfer {
  HttpAnswer* answer;
  std::int64_t max_body;
  bool too_long = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  QByteArray line(data, static_cast<qsizetype>(n));
  while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
  // The status is the second space-separated word and the status text all after the second space,
  // so "HTTP/1.1 404 Not Found" gives 404 and "Not Found".
  if (line.startsWith("HTTP/")) {
    // A new status line (after a redirect or an interim answer): the headers start over.
    const QList<QByteArray> parts = line.split(' ');
    t->answer->status = parts.size() > 1 ? parts[1].toInt() : 0;
    const qsizetype reason = line.indexOf(' ', line.indexOf(' ') + 1);
    t->answer->status_text = reason < 0 ? QByteArray() : line.mid(reason + 1).trimmed();
    t->answer->headers.clear();
    t->answer->body.clear();
    t->too_long = false;
  } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
    t->answer->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The limit is checked before appending, so the body never grows past max_body: with 100 allowed
  // and 90 held, a 20-byte chunk stops the transfer and the 90 bytes stay.
  if (t->max_body >= 0 && t->answer->body.size() + static_cast<std::int64_t>(n) > t->max_body) {
    t->too_long = true;
    return 0;  // stops the transfer
  }
  t->answer->body.append(data, static_cast<qsizetype>(n));
  return n;
}

}  // namespace

void* curl_http_open() {
  // curl_global_init runs once per process, on the first open; if it failed, every later open
  // returns null too.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return initialised ? curl_multi_init() : nullptr;
}

void curl_http_close(void* session) {
  if (session) curl_multi_cleanup(static_cast<CURLM*>(session));
}

HttpAnswer curl_http_get(void* session, const HttpRequest& request, const bool* abort, const std::atomic<bool>* stop) {
  auto* multi = static_cast<CURLM*>(session);
  HttpAnswer answer;
  // A null session, where libcurl could not start, gives the same answer as a missing devices
  // module.
  CURL* easy = multi ? curl_easy_init() : nullptr;
  if (!easy) {
    answer.error = QStringLiteral("网络组件无法使用");
    answer.failure = TransferFailure::Other;
    return answer;
  }
  Transfer transfer{&answer, request.max_body};
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is how curl sends a header with an empty value.
    const QByteArray line = value.isEmpty() ? name + ";" : name + ": " + value;
    headers = curl_slist_append(headers, line.constData());
  }
  curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_multi_add_handle(multi, easy);

  QElapsedTimer clock;
  clock.start();
  CURLcode result = CURLE_OK;
  bool finished = false;
  for (;;) {
    int still_running = 0;
    curl_multi_perform(multi, &still_running);
    if (still_running == 0) {
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) result = msg->data.result;
      finished = true;
      break;
    }
    // Counted from the start of the whole exchange, redirects included, and checked only between
    // waits, so it can be overrun by about one poll; zero or less means no limit.
    if (request.timeout_ms > 0 && clock.elapsed() > request.timeout_ms) {
      answer.end = HttpAnswer::End::TimedOut;
      answer.failure = TransferFailure::NoAnswerInTime;
      break;
    }
    // abort is read without a null check, so callers must always pass it; stop may be null.
    if (*abort || (stop && stop->load())) {
      answer.end = HttpAnswer::End::Aborted;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    // Events run on the calling thread between waits only when the request asks for it and an
    // application exists.
    if (request.process_events && QCoreApplication::instance()) QCoreApplication::processEvents();
  }
  answer.elapsed_ms = clock.elapsed();
  // The handle leaves the session before its cleanup, so the session can serve the next request.
  curl_multi_remove_handle(multi, easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);

  if (finished) {
    if (result == CURLE_OK) {
      answer.end = HttpAnswer::End::Complete;
    } else if (transfer.too_long) {
      answer.end = HttpAnswer::End::TooLong;
    } else {
      answer.end = HttpAnswer::End::Failed;
      answer.failure = curl_failure(result);
      // The error buffer's detail is preferred over libcurl's generic text for the code.
      answer.error = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result));
    }
  }
  return answer;
}

