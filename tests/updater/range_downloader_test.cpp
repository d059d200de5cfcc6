/*
 * Drives RangeDownloader against a local TestHttpServer serving a 25000-byte file. Each test
 * checks what the downloader asks for, what it reports and what it leaves on disk. A test builds
 * an InspectableDownloader, wires recording handlers through prepare and calls start, which
 * returns only when the download has ended. The fixture then reads the Range headers the server
 * logged, the progress and status lists, and the saved file. Server modes that switch on from a
 * given request make one range misbehave. This lets the tests check that only the ranges before a
 * failure are kept and that a later start resumes after them.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "download_math.h"
#include "range_downloader.h"
#include "test_http_server.h"

namespace {

using Mode = TestHttpServer::Mode;

// Opens the protected settings a test needs to see or to shorten.
class InspectableDownloader : public RangeDownloader {
 public:
  // Reads the protected chunk size in bytes; it stays 0 until init, which sets 10240.
  std::int64_t chunk() const { return chunk_bytes; }
  std::int64_t timeout() const { return timeout_ms; }
  // Lets a test shorten the per-request time-out, which the buffer setting otherwise sets to ten
  // times the chunk size in milliseconds.
  void set_timeout(std::int64_t ms) { timeout_ms = ms; }
};

// Position-dependent bytes; the i/251 term keeps the pattern from repeating every 256 bytes, so a
// range written at the wrong offset changes the file.
QByteArray file_of(qsizetype size) {
  QByteArray bytes(size, '\0');
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class RangeDownloaderTest : public testing::Test {
 protected:
  // Every test starts with /app.zip serving content and a save path in a fresh temporary folder,
  // so nothing is on disk until put_on_disk writes it.
  void SetUp() override {
    server.serve("/app.zip", content);
    save_path = dir.path() + "/app.zip";
  }

  // init with recording handlers, the URL and the save path.
  void prepare(InspectableDownloader& d) {
    ASSERT_TRUE(d.init(
        [this](const QString& path, std::int64_t total, int, int percent) {
          EXPECT_EQ(path, save_path);
          totals.push_back(total);
          percents.push_back(percent);
        },
        [this](const QString&, int http, const QString& text, int) {
          statuses.push_back(text);
          http_statuses.push_back(http);
        }));
    d.set_url(server.url("/app.zip"), QString());
    ASSERT_TRUE(d.set_save_path(save_path));
  }

  void put_on_disk(const QByteArray& bytes) {
    QFile f(save_path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QByteArray on_disk() const {
    QFile f(save_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The Range header of each /app.zip request in arrival order, across every start in the test.
  QStringList ranges_asked() const {
    QStringList out;
    for (const auto& r : server.requests_for("/app.zip")) out << QString::fromLatin1(r.header("Range"));
    return out;
  }

  const QByteArray content = file_of(25000);
  TestHttpServer server;
  QTemporaryDir dir;
  QString save_path;
  std::vector<std::int64_t> totals;
  std::vector<int> percents;
  QStringList statuses;
  std::vector<int> http_statuses;
};

TEST_F(RangeDownloaderTest, DownloadsAFileInThreeRanges) {
  InspectableDownloader d;
  prepare(d);
  EXPECT_TRUE(d.start());
  // Chunk 10240 against 25000 bytes gives three ranges. The last one asks beyond the end
  // (20480-30719) and gets the remaining 4520 bytes.
  EXPECT_EQ(ranges_asked(), QStringList({"bytes=0-10239", "bytes=10240-20479", "bytes=20480-30719"}));
  // 10240 of 25000 is 40.96% and expected as 40; 20480 is 81.92% and expected as 81; the end gives
  // 100.
  EXPECT_EQ(percents, std::vector<int>({40, 81, 100}));
  EXPECT_EQ(totals, std::vector<std::int64_t>({25000, 25000, 25000}));
  EXPECT_EQ(statuses, QStringList({"下载完毕"}));
  EXPECT_EQ(http_statuses, std::vector<int>({206}));
  EXPECT_EQ(on_disk(), content);
}

TEST_F(RangeDownloaderTest, SendsTheRequestHeadersInOrder) {
  InspectableDownloader d;
  prepare(d);
  ASSERT_TRUE(d.start());
  const auto requests = server.requests_for("/app.zip");
  ASSERT_FALSE(requests.empty());
  QList<QPair<QByteArray, QByteArray>> headers;
  // The second request is used, whose Range is not the first one. Host is dropped because it
  // carries the server's port. The comparison is by exact order and value, so an empty Referer
  // must still be sent.
  for (const auto& h : requests[1].headers)
    if (h.first.compare("Host", Qt::CaseInsensitive) != 0) headers << h;
  const QList<QPair<QByteArray, QByteArray>> expected = {
      {"Referer", ""},
      {"Accept", "*/*"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
      {"Range", "bytes=10240-20479"},
      {"Content-Type", "application/octet-stream"},
      {"Pragma", "no-cache"},
      {"Cache-Control", "no-cache"},
  };
  EXPECT_EQ(headers, expected);
}

TEST_F(RangeDownloaderTest, ResumesFromTheBytesOnDisk) {
  // 10240 bytes already on disk make the first range begin at 10240, so only two requests are
  // sent.
  put_on_disk(content.left(10240));
  InspectableDownloader d;
  prepare(d);
  EXPECT_TRUE(d.start());
  EXPECT_EQ(ranges_asked(), QStringList({"bytes=10240-20479", "bytes=20480-30719"}));
  EXPECT_EQ(percents, std::vector<int>({81, 100}));  // the count starts at the 10240 bytes on disk
  EXPECT_EQ(on_disk(), content);
}

TEST_F(RangeDownloaderTest, ACompleteFileOnDiskEndsAsComplete) {
  put_on_disk(content);
  InspectableDownloader d;
  prepare(d);
  EXPECT_TRUE(d.start());
  // With all 25000 bytes on disk, the next range starts at 25000; the server answers it with 416,
  // and that counts as finished.
  EXPECT_EQ(ranges_asked(), QStringList({"bytes=25000-35239"}));
  EXPECT_EQ(http_statuses, std::vector<int>({416}));
  EXPECT_EQ(percents, std::vector<int>({100}));
  EXPECT_EQ(on_disk(), content);  // the 416 answer's body is not appended
}

TEST_F(RangeDownloaderTest, ChunkSizeAndTimeOutFollowTheBufferSetting) {
  const QByteArray big = file_of(50000);
  server.serve("/big.zip", big);
  struct Case {
    QString setting;
    std::int64_t chunk;
  };
  // The expected chunks fit a kilobyte count taken modulo 256, with 0, empty or non-numeric text
  // falling back to 4096. So "10" gives 10240, "256" gives 4096 and "300" gives 44 × 1024 = 45056.
  const Case cases[] = {{"10", 10240}, {"256", 4096}, {"", 4096}, {"300", 45056}, {"0", 4096}, {"abc", 4096}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    const QString path = dir.path() + QString("/big%1.zip").arg(n++);
    // The server's log is shared by every case, so counts and the first request are taken from
    // this case's offset.
    const auto before = server.requests_for("/big.zip").size();
    InspectableDownloader d;
    ASSERT_TRUE(d.init(nullptr, nullptr));
    d.set_url(server.url("/big.zip"), QString());
    d.set_save_path(path);
    d.set_buffer_size(download::buffer_size_from_text(c.setting));
    EXPECT_EQ(d.chunk(), c.chunk);
    EXPECT_EQ(d.timeout(), c.chunk * 10);
    EXPECT_TRUE(d.start());
    const auto requests = server.requests_for("/big.zip");
    // Ceiling division: 50000 bytes take 5 requests in 10240-byte chunks, 13 in 4096-byte chunks
    // and 2 in 45056-byte chunks.
    const std::int64_t expected_requests = (50000 + c.chunk - 1) / c.chunk;
    ASSERT_EQ(static_cast<std::int64_t>(requests.size() - before), expected_requests);
    EXPECT_EQ(requests[before].header("Range"), download::range_header_value(0, c.chunk));
    // The last range starts at a whole number of chunks, e.g. 4 × 10240 = 40960 in the first case.
    EXPECT_EQ(requests.back().header("Range"), download::range_header_value((expected_requests - 1) * c.chunk, c.chunk));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), big);
  }
}

TEST_F(RangeDownloaderTest, AFailedAnswerEndsTheDownloadAndAppendsNothing) {
  struct Case {
    Mode mode;
    int from;       // the first request that misbehaves
    int on_disk;    // bytes of the file already downloaded
    QString status;
    int http;
  };
  // A from of 1 lets the first 10240-byte range through, so the file must then hold exactly that
  // much. The 30000-byte case fails, while exactly 25000 bytes on disk counts as complete.
  const Case cases[] = {
      {Mode::IgnoreRange, 0, 0, "服务器不支持断点续传！", 200},
      {Mode::NotFound, 0, 0, "Not Found", 404},
      {Mode::NotFound, 1, 0, "Not Found", 404},
      {Mode::DropContentRange, 0, 0, "文件长度未知！", 206},
      {Mode::DropContentRange, 1, 0, "文件长度未知！", 206},
      {Mode::ShiftedRange, 0, 0, "下载的数据不完整，建议重试。", 206},
      {Mode::CutShort, 1, 0, "下载的数据不完整，建议重试。", 206},
      {Mode::Normal, 0, 30000, "Requested Range Not Satisfiable", 416},  // longer than the server's file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString() + " from request " + std::to_string(c.from));
    statuses.clear();
    http_statuses.clear();
    // file_of(0) is empty, so writing it truncates whatever the previous case left.
    const QByteArray before = file_of(c.on_disk);
    put_on_disk(before);
    // Modes count absolute request numbers on the server, so the current count is added to make
    // c.from relative to this case.
    server.set_mode("/app.zip", c.mode, static_cast<int>(server.requests_for("/app.zip").size()) + c.from);
    InspectableDownloader d;
    prepare(d);
    EXPECT_FALSE(d.start());
    EXPECT_EQ(statuses, QStringList({c.status}));
    EXPECT_EQ(http_statuses, std::vector<int>({c.http}));
    // Only the good ranges before the failure are kept.
    EXPECT_EQ(on_disk(), c.from == 0 ? before : content.left(10240 * c.from));
  }
}

TEST_F(RangeDownloaderTest, AnUnreachableServerIsAFailure) {
  InspectableDownloader d;
  prepare(d);
  // Port 1 on the loopback address gives a refused connection. Only a non-empty status other than
  // the success text is required.
  d.set_url("http://127.0.0.1:1/app.zip", QString());
  EXPECT_FALSE(d.start());
  ASSERT_EQ(statuses.size(), 1);
  EXPECT_FALSE(statuses[0].isEmpty());
  EXPECT_NE(statuses[0], "下载完毕");
  EXPECT_TRUE(on_disk().isEmpty());
}

TEST_F(RangeDownloaderTest, TimeOutAndAbortStopAStalledRequest) {
  struct Case {
    const char* what;
    QString status;
  };
  const Case cases[] = {{"time-out", "数据下载超时，建议重试。"}, {"abort", "用户中止了下载"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    statuses.clear();
    put_on_disk({});
    // Stalls from this case's second request: the first 10240 bytes arrive, and the next range
    // never answers.
    server.set_mode("/app.zip", Mode::Stall, static_cast<int>(server.requests_for("/app.zip").size()) + 1);
    InspectableDownloader d;
    prepare(d);
    const bool abort = QString(c.what) == "abort";
    // 300 ms ends the time-out case quickly. For abort, a 60 s time-out means only the abort can
    // finish within the 5000 ms limit.
    d.set_timeout(abort ? 60000 : 300);
    // The abort comes from an event, which runs only while the download keeps the events going.
    if (abort) QTimer::singleShot(300, [&d] { d.abort(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(d.start());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(statuses, QStringList({c.status}));
    // The stalled range adds nothing, so exactly the first chunk remains, and the second start
    // resumes there.
    EXPECT_EQ(on_disk(), content.left(10240));
    // Idle again: the next start resumes after the bytes received.
    server.set_mode("/app.zip", Mode::Normal);
    EXPECT_TRUE(d.start());
    EXPECT_EQ(on_disk(), content);
  }
}

TEST_F(RangeDownloaderTest, CloseWhileBusyStopsTheDownload) {
  // The server is fresh, so request 1 is the second one: the first range completes, then the
  // download hangs until close.
  server.set_mode("/app.zip", Mode::Stall, 1);
  InspectableDownloader d;
  prepare(d);
  QTimer::singleShot(300, [&d] { d.close(); });
  // close from the timer ends the running start with false and drops the handlers together with
  // the initialised state.
  EXPECT_FALSE(d.start());
  EXPECT_TRUE(statuses.isEmpty());  // the handlers went with close
  EXPECT_FALSE(d.start());
  EXPECT_EQ(d.status(), "没有初始化");
  EXPECT_TRUE(d.init(nullptr, nullptr));  // and it can start over
}

TEST_F(RangeDownloaderTest, StateRules) {
  InspectableDownloader d;
  // Before init: set operations are ignored and start refuses.
  EXPECT_FALSE(d.set_save_path(save_path));
  // Ignored before init, so the chunk stays 0.
  d.set_buffer_size(1);
  EXPECT_EQ(d.chunk(), 0);
  EXPECT_FALSE(d.start());
  EXPECT_EQ(d.status(), "没有初始化");
  d.abort();  // idle: nothing to do

  prepare(d);
  EXPECT_EQ(d.chunk(), 10240);
  EXPECT_EQ(d.timeout(), 102400);
  EXPECT_FALSE(d.init(nullptr, nullptr));  // already initialised: the first handlers stay
  // 0 falls back to a 4096-byte chunk and a 40960 ms time-out; 10 restores 10240 bytes for the
  // download below.
  d.set_buffer_size(0);
  EXPECT_EQ(d.chunk(), 4096);
  EXPECT_EQ(d.timeout(), 40960);
  d.set_buffer_size(10);

  // Inside start: a nested start is refused, set operations are ignored.
  bool nested_done = true;
  // nested_done starts true only so that the first progress report tries one nested start. Its
  // false result then stops every later report from trying again.
  bool set_accepted = true;
  InspectableDownloader* self = &d;
  // close is needed because a second init is refused while initialised.
  d.close();
  ASSERT_TRUE(d.init(
      [&](const QString&, std::int64_t, int, int) {
        if (!nested_done) return;
        nested_done = self->start();
        set_accepted = self->set_save_path("/elsewhere");
      },
      [this](const QString&, int, const QString& text, int) { statuses.push_back(text); }));
  d.set_url(server.url("/app.zip"), QString());
  d.set_save_path(save_path);
  EXPECT_TRUE(d.start());
  EXPECT_FALSE(nested_done);
  EXPECT_FALSE(set_accepted);
  // The first status is the one the refused nested start reported; the second is the outer
  // download's finish.
  EXPECT_EQ(statuses, QStringList({"正在下载中……", "下载完毕"}));
  EXPECT_EQ(on_disk(), content);
}

TEST_F(RangeDownloaderTest, ALocalFileThatCannotBeOpenedIsReported) {
  InspectableDownloader d;
  prepare(d);
  // A folder cannot be opened as the local file, and that is found before any request is sent.
  d.set_save_path(dir.path());  // a folder
  EXPECT_FALSE(d.start());
  EXPECT_EQ(statuses, QStringList({"本地文件无法打开"}));
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
