/*
 * Checks the updater's download arithmetic against tables of header texts, byte counts and
 * expected results.
 */
#include <gtest/gtest.h>

#include "download_math.h"

using download::ContentRange;

TEST(DownloadMath, ReadsContentRangeHeaders) {
  struct Case {
    QByteArray header;
    bool valid;
    ContentRange range;
  };
  // Accepted forms include any case of "bytes", extra spaces and a "*" total or range, which comes
  // back as -1; values past 2^32 must come through whole.
  const Case cases[] = {
      {"bytes 0-10239/25000", true, {0, 10239, 25000}},
      {"bytes 20480-24999/25000", true, {20480, 24999, 25000}},
      {"Bytes  5-5/6", true, {5, 5, 6}},
      {"bytes 0-99/*", true, {0, 99, -1}},
      {"bytes */25000", true, {-1, -1, 25000}},
      {"bytes 4294967296-4294967300/8589934592", true, {4294967296, 4294967300, 8589934592}},
      {"", false, {}},
      {"bytes", false, {}},
      {"bytes 10-5/25000", false, {}},     // ends before it starts
      {"bytes 0-25000/25000", false, {}},  // past the end of the file
      {"bytes 0-9", false, {}},
      {"bytes */*", false, {}},
      {"bytes -5-9/10", false, {}},
      {"items 0-9/10", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header.toStdString());
    const auto range = download::parse_content_range(c.header);
    ASSERT_EQ(range.has_value(), c.valid);
    if (!c.valid) continue;
    EXPECT_EQ(range->first, c.range.first);
    EXPECT_EQ(range->last, c.range.last);
    EXPECT_EQ(range->total, c.range.total);
  }
}

TEST(DownloadMath, PercentIsTruncatedAndNeverOverflows) {
  struct Case {
    std::int64_t done, total;
    int percent;
  };
  // Percents truncate, e.g. 20480 of 25000 is 81.92 and expects 81; a zero total gives 0, and 45
  // million times 100 exceeds 2^31, so the product needs 64 bits.
  const Case cases[] = {
      {10240, 25000, 40},
      {20480, 25000, 81},
      {25000, 25000, 100},
      {0, 0, 0},
      {5, 0, 0},
      {45'000'000, 50'000'000, 90},            // tens of megabytes: done × 100 passes 2^31
      {3'000'000'000, 4'000'000'000, 75},      // beyond 32-bit sizes altogether
  };
  for (const Case& c : cases) EXPECT_EQ(download::percent_of(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(DownloadMath, SpeedAndRangeTexts) {
  EXPECT_EQ(download::speed_kb_per_s(10240, 0), 0);
  // The second argument acts as milliseconds here: 10 KB in 100 ms is 100 KB/s, 4 KB in 3 ms
  // truncates 1333.3 to 1333, and zero time gives 0.
  EXPECT_EQ(download::speed_kb_per_s(10240, 100), 100);
  EXPECT_EQ(download::speed_kb_per_s(4096, 3), 1333);
  // The range ends at start plus length minus one: 10240 + 10240 - 1 = 20479.
  EXPECT_EQ(download::range_header_value(10240, 10240), "bytes=10240-20479");
  EXPECT_EQ(download::range_header_value(3'000'000'000, 1024), "bytes=3000000000-3000001023");
}
