#include "version_text.h"

#include "gbk.h"
#include "helpers.h"
#include "http_session.h"

namespace {
constexpr std::int64_t kTimeoutMs = 30000;
constexpr std::int64_t kMaxBytes = 64 * 1024;
}  // namespace

std::optional<QString> version_text_from_answer(const HttpAnswer& answer) {
  if (!answer.succeeded()) return std::nullopt;
  const QByteArray bytes = cut_version_text(answer.body);
  if (bytes.isEmpty()) return std::nullopt;
  return gbk::decode(bytes);
}

std::optional<QString> fetch_version_text(const QString& url) {
  if (url.isEmpty()) return std::nullopt;
  return version_text_from_answer(http_get(url, kTimeoutMs, kMaxBytes));
}
