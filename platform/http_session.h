#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>

#include "transfer_failure.h"

// One HTTP GET at a time over libcurl, polled on the calling thread: between short waits the
// Qt events are processed (on the window thread), so the window stays responsive and an abort
// from a window event or the time-out take effect while the request runs.

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
  QByteArray url;
  HttpHeaders headers;          // sent in this order, after the Host line
  std::int64_t max_body = -1;   // the transfer stops once the body grows beyond this; -1: no limit
  std::int64_t timeout_ms = 0;  // 0: no limit
  bool process_events = true;   // false on a worker thread, which has no window events to serve
};

struct HttpAnswer {
  enum class End {
    Complete,  // the whole answer arrived
    TooLong,   // the body grew beyond max_body (status and headers are there, the body is cut)
    Failed,    // no answer, or the connection broke (error holds the reason)
    TimedOut,
    Aborted,
  };
  End end = End::Failed;
  int status = 0;
  QByteArray status_text;  // the reason phrase of the status line
  HttpHeaders headers;     // of the final answer (after redirects)
  QByteArray body;
  QString error;  // the library's text
  TransferFailure failure = TransferFailure::None;  // why it Failed or TimedOut
  std::int64_t elapsed_ms = 0;

  // The first header of that name (case-insensitive); empty when there is none.
  QByteArray header(const QByteArray& name) const;
  bool succeeded() const { return end == End::Complete && status >= 200 && status <= 299; }
};

class HttpSession {
 public:
  HttpSession();
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  bool valid() const;
  HttpAnswer get(const HttpRequest& request);
  // Ends the request under way at its next poll (as Aborted); does nothing when idle.
  void abort();
  // The status of the last answer (0 before the first or when none came).
  int last_status() const { return last_status_; }

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
  bool running_ = false;
  bool abort_ = false;
  int last_status_ = 0;
};

// Reads a whole URL into memory; the answer of a plain GET with a time-out.
HttpAnswer http_get(const QString& url, std::int64_t timeout_ms, std::int64_t max_body, bool process_events = true);
