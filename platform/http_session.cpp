/*
 * Implements HttpSession by forwarding to the devices module. The constructor opens a handle
 * through device_calls() and the destructor closes it. get passes that handle with the session's
 * abort flag and this thread's network stop flag, then records the answer's status.
 */
#include "http_session.h"

#include "device_calls.h"
#include "network_stop.h"


QByteArray HttpAnswer::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

struct HttpSession::Handles {
  void* multi = nullptr;  // libcurl's multi handle, in the devices module
};

HttpSession::HttpSession() : handles_(std::make_unique<Handles>()) { handles_->multi = device_calls().http_open(); }

HttpSession::~HttpSession() { device_calls().http_close(handles_->multi); }

bool HttpSession::valid() const { return handles_->multi != nullptr; }

void HttpSession::abort() {
  // Outside a request the call is ignored, and get also clears the flag before and after each
  // transfer, so no abort carries over to the next request.
  if (running_) abort_ = true;
}

HttpAnswer HttpSession::get(const HttpRequest& request) {
  last_status_ = 0;
  if (!valid()) {
    HttpAnswer answer;
    answer.error = QStringLiteral("网络组件无法使用");
    answer.failure = TransferFailure::Other;
    return answer;
  }
  running_ = true;
  abort_ = false;
  HttpAnswer answer = device_calls().http_get(handles_->multi, request, &abort_, network_stop_flag());
  running_ = false;
  abort_ = false;
  last_status_ = answer.status;
  return answer;
}

HttpAnswer http_get(const QString& url, std::int64_t timeout_ms, std::int64_t max_body, bool process_events) {
  HttpSession session;
  // A fresh session for each call, and no extra headers are sent.
  return session.get({url.toUtf8(), {}, max_body, timeout_ms, process_events});
}
