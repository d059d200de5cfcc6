#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

// Small helpers shared by both programs: time texts, serials, text between markers,
// folders and files, and the shell's size text of a byte count.

// Form 0: 2014-05-24 09:05:03, form 1: 2014年05月24日09时05分03秒, form 2: 2014-05-24.
QString format_local_time(int form = 0);
QString format_local_time(int form, const QDateTime& at);

// Year, month, day, hour, minute, second without leading zeros, joined (card numbers,
// goods codes). The clock is read once, so the digits never mix two moments.
QString make_time_serial();
QString make_time_serial(const QDateTime& at);

// The text between the first left marker (case-insensitive) and the first right marker after it;
// without a left marker, from the start of the text.
QString extract_text_between(const QString& text, const QString& left, const QString& right);

// The process's current folder, without a trailing "/" (except at the root).
QString get_current_directory();
// A file below the run folder (the current folder), by its relative path.
QString run_file(const QString& relative);

// Creates folder/name (one "/" between); true only when it was created now.
bool make_directory(const QString& folder, const QString& name);

// Creates or truncates the file and writes all bytes; true when everything was written.
bool write_bytes_file(const QString& path, const QByteArray& bytes);

// A text read as a number the way the program reads typed figures: leading blanks skipped,
// the longest numeric start taken, 0 when there is none ("12元" is 12, "" and "abc" are 0).
double text_to_number(const QString& text);

// The size text the Windows shell gives: "999 bytes", "1.00 KB", "1.17 MB", "118 MB" ...
QString format_byte_size(std::int64_t bytes);

// A version text as the updater stores it: the bytes before the first NUL, CR or LF.
QByteArray cut_version_text(const QByteArray& bytes);

// True when a cut version text can be one: 1 to 64 bytes holding a digit, no blank at either
// end, no control character and nothing of markup ("<!DOCTYPE html>" is an error page).
bool is_version_text(const QByteArray& text);
