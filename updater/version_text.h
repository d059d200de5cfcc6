#pragma once
#include <QString>

#include <optional>

struct HttpAnswer;

// The version text of the new release as the answer of "新版本号地址" gives it: only a
// successful (2xx), complete, non-empty answer counts, so a failed request never overwrites
// the installed version. The text ends at the first NUL byte or line break: it is stored as
// one INI value.
std::optional<QString> version_text_from_answer(const HttpAnswer& answer);

// Fetches and reads the version text at url.
std::optional<QString> fetch_version_text(const QString& url);
