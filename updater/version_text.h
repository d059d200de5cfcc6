#pragma once
#include <QString>

#include <optional>

struct HttpAnswer;

// What the answer of "新版本号地址" gave: the version text of the new release, or why there is
// none. Only a successful (2xx), complete answer whose first line (up to a NUL or line break) is
// a version text counts, so an error page or a failed request never overwrites the installed
// version.
struct VersionAnswer {
  std::optional<QString> version;
  QString problem;  // set when there is no version
};

VersionAnswer version_text_from_answer(const HttpAnswer& answer);

// Fetches and reads the version text at url.
VersionAnswer fetch_version_text(const QString& url);
