#pragma once
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Arithmetic and header texts of the ranged download, kept apart from the transfer itself.
namespace download {

// A Content-Range header: "bytes first-last/total" or, for an unsatisfiable range, "bytes */total".
// A field the server wrote as "*" is -1.
struct ContentRange {
  std::int64_t first = -1;
  std::int64_t last = -1;
  std::int64_t total = -1;
};
std::optional<ContentRange> parse_content_range(const QByteArray& header);

// done * 100 / total, truncated; 0 while the total is unknown.
int percent_of(std::int64_t done, std::int64_t total);

// The value of the Range header for chunk_bytes bytes from position (inclusive end).
QByteArray range_header_value(std::int64_t position, std::int64_t chunk_bytes);

// KB/s of a chunk answered in elapsed_ms; 0 when no time has passed.
int speed_kb_per_s(std::int64_t chunk_bytes, std::int64_t elapsed_ms);

// The chunk size setting ("缓冲区尺寸", kilobytes) as the downloader takes it: the text read as
// an integer and narrowed to its low 8 bits, so "256" is 0 and "300" is 44.
std::uint8_t buffer_size_from_text(const QString& text);

// Bytes per range for a setting in kilobytes; 0 stands for 4.
std::int64_t chunk_bytes_for(std::uint8_t kilobytes);

}  // namespace download
