/*
 * Turns an HTTP answer into a version text or a reason why none is usable, checking in order:
 * whether the transfer completed, the status, and whether the first line is empty or not a
 * version.
 */
#include "version_text.h"

#include "gbk.h"
#include "helpers.h"
#include "http_session.h"

namespace {
constexpr std::int64_t kTimeoutMs = 30000;
constexpr std::int64_t kMaxBytes = 64 * 1024;

VersionAnswer missing(const QString& why) { return {std::nullopt, why}; }
}  // namespace

VersionAnswer version_text_from_answer(const HttpAnswer& answer) {
  const QString server = QString::fromUtf8(kUpdateServerName);
  // An incomplete answer with no recorded failure gets a generic reason; otherwise the failure
  // kind is described.
  if (answer.end != HttpAnswer::End::Complete)
    return missing(answer.failure == TransferFailure::None ? QStringLiteral("没有完整的应答")
                                                           : transfer_failure_text(answer.failure, server, answer.error));
  if (!answer.succeeded()) return missing(http_status_text(server, answer.status, answer.status_text));
  const QByteArray line = cut_version_text(answer.body);
  if (line.isEmpty()) return missing(QStringLiteral("应答的第一行是空的"));
  if (!is_version_text(line)) return missing(QStringLiteral("应答的第一行不是版本号"));
  // The accepted line is decoded as GBK.
  return {gbk::decode(line), {}};
}

VersionAnswer fetch_version_text(const QString& url) {
  if (url.isEmpty()) return missing(QStringLiteral("没有设置新版本号地址"));
  return version_text_from_answer(http_get(url, kTimeoutMs, kMaxBytes));
}
