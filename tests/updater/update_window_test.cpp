/*
 * Exercises UpdateWindow end to end against a local TestHttpServer and a temporary run folder. A
 * click on its download button fetches the archive in 1 KB ranges and unpacks it over the folder.
 * It then records the served version in skin/update.ini and starts the program named there. Each
 * test prepares settings and archive through SetUp or serve_archive, clicks, then checks the
 * label, visibility and button, the server's request log, the ini values and the files on disk.
 * Failure cases check that the old installation and version stay, and that a second click
 * completes the update once the cause is removed.
 */
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "folder_snapshot.h"
#include "ini_file.h"
#include "permission_bits.h"
#include "range_downloader.h"
#include "run_folder.h"
#include "silent_listener.h"
#include "test_helpers.h"
#include "test_http_server.h"
#include "test_zip_maker.h"
#include "update_window.h"
#include "widget_helpers.h"
#include "zip_extractor.h"

namespace {

using Mode = TestHttpServer::Mode;

const QString kSection = "下载";

// A run folder with skin/update.ini pointing at the local server, and an archive of a new
// version on that server: a new skin/update.ini, a data file and a script standing in for the
// main program, which leaves a marker when it runs.
class UpdateWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Windows are closed during tests; without this the application would quit when the last one
    // closes.
    qApp->setQuitOnLastWindowClosed(false);
    write_settings(ini());
    // Starts at version 1.0 against 2.0 on /update.txt; the loops below reset both for every case.
    ASSERT_TRUE(write_ini_value(kSection, "版本", "1.0", ini()));
    server.serve("/update.txt", "2.0");
    serve_archive();
  }

  QString ini() const { return run.file("skin/update.ini"); }

  // "缓冲区尺寸" set to 1 gives the 1 KB ranges on which the request counts below are based.
  void write_settings(const QString& file, const QString& program = "buffetpos") const {
    const QList<QPair<QString, QString>> values = {
        {"文件名", "new.zip"},
        {"下载地址", server.url("/app.zip")},
        {"缓冲区尺寸", "1"},
        {"标题", "软件升级"},
        {"新版本号地址", server.url("/update.txt")},
        {"程序名", program},
    };
    for (const auto& [key, value] : values) ASSERT_TRUE(write_ini_value(kSection, key, value, file));
  }

  void serve_archive(const QString& program = "buffetpos", bool damaged = false) {
    // The new settings file as shipped: same keys, the old version, and a section of its own.
    const QString shipped = run.file("shipped.ini");
    write_settings(shipped, program);
    // The shipped file keeps version 1.0, so a recorded 2.0 can only come from the version URL.
    // Its extra 抽奖 section shows that the shipped file replaced the installed one.
    ASSERT_TRUE(write_ini_value(kSection, "版本", "1.0", shipped));
    ASSERT_TRUE(write_ini_value("抽奖", "次数", "7", shipped));
    QFile f(shipped);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray shipped_bytes = f.readAll();
    // Both built files are removed once read, so the run folder holds only what the tests and the
    // window put there.
    f.remove();

    const QString zip_path = run.file("app-build.zip");
    ASSERT_TRUE(make_zip(zip_path, {
                                       {"skin/update.ini", shipped_bytes, S_IFREG | 0644},
                                       {"data/readme.txt", data(), S_IFREG | 0644},
                                       {"buffetpos", "#!/bin/sh\necho started > \"$(dirname \"$0\")/started.txt\"\n",
                                        S_IFREG | 0755},
                                   }));
    if (damaged) {
      ASSERT_TRUE(damage_entry(zip_path, "data/readme.txt"));
    }
    QFile z(zip_path);
    ASSERT_TRUE(z.open(QIODevice::ReadOnly));
    archive_bytes = z.readAll();
    z.remove();
    server.serve("/app.zip", archive_bytes);
  }

  // Bytes that do not compress, so the archive spans several 1 KB ranges.
  static QByteArray data() {
    QByteArray bytes(3000, '\0');
    quint32 x = 12345;
    // Each step of a 32-bit linear congruential generator contributes its top byte.
    for (char& b : bytes) b = static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    return bytes;
  }

  template <typename T>
  T* control(UpdateWindow& w, const char* name) {
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    auto* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // Clicks the download button; the whole download and installation run inside the click.
  void click(UpdateWindow& w) {
    control<QPushButton>(w, "下载按钮")->click();
    QCoreApplication::processEvents();  // the deferred close
  }

  static bool wait_for_file(const QString& path) {
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < 5000) QTest::qWait(20);
    return QFile::exists(path);
  }

  QString label(UpdateWindow& w) { return control<QLabel>(w, "标签EX1")->text(); }

  TempRunFolder run;
  TestHttpServer server;
  RangeDownloader downloader;
  QByteArray archive_bytes;
};

TEST_F(UpdateWindowTest, StartsWithItsCaptionTextsAndAnEmptyBar) {
  UpdateWindow w(downloader, run.path());
  EXPECT_EQ(w.windowTitle(), "软件升级");
  EXPECT_EQ(control<QPushButton>(w, "下载按钮")->text(), "有 更 新 点 击 下 载");
  EXPECT_EQ(control<QLabel>(w, "标签EX1")->text(), "准备下载.....");
  EXPECT_EQ(control<QLabel>(w, "标签EX2")->text(), "提示：如果下载进度条卡住不动请关闭后重新运行软件即可！");
  EXPECT_EQ(control<QProgressBar>(w, "进度条EX1")->value(), 0);
  EXPECT_FALSE(control<QProgressBar>(w, "进度条EX1")->isTextVisible());
  EXPECT_NE(w.findChild<QWidget*>("窗口EX1"), nullptr);
  EXPECT_NE(w.findChild<ZipExtractor*>("ZIP压缩1"), nullptr);
  EXPECT_TRUE(server.requests().empty());  // nothing happens before the click
}

TEST_F(UpdateWindowTest, ProgressShowsPathSizePercentAndSpeed) {
  UpdateWindow w(downloader, run.path());
  w.on_download_progress("/opt/shop/new.zip", 25000, 12, 40);
  EXPECT_EQ(control<QProgressBar>(w, "进度条EX1")->value(), 40);
  EXPECT_EQ(control<QLabel>(w, "标签EX1")->text(),
            "保存路径：/opt/shop/new.zip\n\n文件大小：24.4 KB\n\n下载进度：40%\n\n下载速度：12 KB/S");
}

TEST_F(UpdateWindowTest, AClickDownloadsInstallsRecordsTheVersionAndRestarts) {
  struct Case {
    const char* what;
    Mode version_mode;
    QByteArray version_body;
    QString version;  // what "版本" holds afterwards
    QString why;      // what the window says when the version was not recorded
  };
  // Only the version step varies, and download and install must succeed in every case. A version
  // that cannot be read leaves 1.0 and keeps the window open, with the reason shown.
  const Case cases[] = {
      {"version served", Mode::Normal, "2.0", "2.0", {}},
      {"version with a line end", Mode::Normal, "2.1\r\n", "2.1", {}},
      {"version missing", Mode::NotFound, "2.0", "1.0", "更新服务器回答 HTTP 404：没有这个文件（Not Found）"},
      {"server error", Mode::ServerError, "2.0", "1.0",
       "更新服务器回答 HTTP 500：服务器内部出错（Internal Server Error）"},
      {"version empty", Mode::Normal, "", "1.0", "应答的第一行是空的"},
      {"blank first line", Mode::Normal, "\r\n2.0", "1.0", "应答的第一行是空的"},
      {"an HTML page", Mode::Normal, "<!DOCTYPE html>\n<html><body>2.0</body></html>", "1.0", "应答的第一行不是版本号"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_settings(ini());
    ASSERT_TRUE(write_ini_value(kSection, "版本", "1.0", ini()));
    QFile::remove(run.file("started.txt"));
    server.serve("/update.txt", c.version_body);
    server.set_mode("/update.txt", c.version_mode);
    const auto before = server.requests_for("/app.zip").size();

    RangeDownloader d;
    UpdateWindow w(d, run.path());
    w.show();
    click(w);

    if (c.why.isEmpty()) {
      EXPECT_FALSE(w.isVisible());  // closed once the click was over
    } else {
      EXPECT_TRUE(w.isVisible());
      EXPECT_EQ(label(w), "安装完成，但新版本号没有记录（" + c.why + "），下次启动时可能再次提示更新。");
    }
    // One request per started kilobyte: (size + 1023) / 1024, e.g. a 3100-byte archive takes 4.
    EXPECT_EQ(server.requests_for("/app.zip").size() - before, (archive_bytes.size() + 1023) / 1024);
    EXPECT_EQ(read_ini_value("抽奖", "次数", ini()), "7");  // the shipped settings file is in place
    EXPECT_EQ(read_ini_value(kSection, "版本", ini()), c.version);
    QFile data(run.file("data/readme.txt"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), UpdateWindowTest::data());
    EXPECT_TRUE(wait_for_file(run.file("started.txt")));  // the stand-in program ran
    EXPECT_FALSE(QFile::exists(run.file("new.zip")));
  }
}

TEST_F(UpdateWindowTest, ASecondClickResumesAFailedDownload) {
  // Request 1 is the second range: the first 1024 bytes are saved, then a short answer fails the
  // download.
  server.set_mode("/app.zip", Mode::CutShort, 1);
  UpdateWindow w(downloader, run.path());
  w.show();
  click(w);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(QFileInfo(run.file("new.zip")).size(), 1024);
  EXPECT_EQ(label(w), "下载失败：下载的数据不完整，建议重试。");

  server.set_mode("/app.zip", Mode::Normal);
  click(w);
  const auto requests = server.requests_for("/app.zip");
  // Two requests from the first click plus the rest after byte 1024: for 3100 bytes, 2 + (2076 +
  // 1023) / 1024 = 2 + 3 = 5.
  ASSERT_EQ(requests.size(), 2 + (archive_bytes.size() - 1024 + 1023) / 1024);
  EXPECT_EQ(requests[2].header("Range"), "bytes=1024-2047");
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(wait_for_file(run.file("started.txt")));
}

TEST_F(UpdateWindowTest, ClosingDuringTheDownloadStopsItAndDeletesTheArchive) {
  // The second request stalls; the close from the timer must end it well within 5 s.
  server.set_mode("/app.zip", Mode::Stall, 1);
  UpdateWindow w(downloader, run.path());
  w.show();
  QTimer::singleShot(300, &w, [&w] { w.close(); });
  QElapsedTimer clock;
  clock.start();
  click(w);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_FALSE(w.isVisible());
  // One finished range and the stalled one.
  EXPECT_EQ(server.requests_for("/app.zip").size(), 2);
  EXPECT_FALSE(QFile::exists(run.file("new.zip")));
  EXPECT_FALSE(QFile::exists(run.file("started.txt")));
}

TEST_F(UpdateWindowTest, WithoutAFileNameNothingIsDownloadedOrDeleted) {
  // An empty file name leaves no local file to open, so the click must fail before any request.
  ASSERT_TRUE(write_ini_value(kSection, "文件名", "", ini()));
  const QStringList before = QDir(run.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  {
    UpdateWindow w(downloader, run.path());
    w.show();
    click(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(label(w), "下载失败：本地文件无法打开");
    w.close();
  }
  EXPECT_TRUE(server.requests().empty());
  // Nothing was created or removed in the run folder.
  EXPECT_EQ(QDir(run.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

TEST_F(UpdateWindowTest, AProgramThatCannotStartKeepsTheWindowOpen) {
  // The archive names a program it does not contain, so install and version succeed but the start
  // fails.
  serve_archive("missing-program");
  UpdateWindow w(downloader, run.path());
  w.show();
  click(w);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(label(w), "程序启动失败：" + run.file("missing-program"));
  // The version is recorded before the start is tried.
  EXPECT_EQ(read_ini_value(kSection, "版本", ini()), "2.0");
}

// Requests time out after 300 ms instead of ten seconds per kilobyte of the range.
class QuickTimeoutDownloader : public RangeDownloader {
 public:
  // Runs the base first, then overwrites the time-out the base derived from the chunk size.
  void set_buffer_size(std::uint8_t kilobytes) override {
    RangeDownloader::set_buffer_size(kilobytes);
    timeout_ms = 300;
  }
};

TEST_F(UpdateWindowTest, AFailureIsShownAndTheButtonTriesAgain) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString shown;  // what 标签EX1 says
  };
  // Copies url into the returned lambda, since the argument would not outlive the call that builds
  // it.
  const auto download_from = [&](const QString& url) {
    return [this, url] { ASSERT_TRUE(write_ini_value(kSection, "下载地址", url, ini())); };
  };
  // silent's port is the target of the "no answer" case, which must end in the time-out message.
  const SilentListener silent;
  // The causes in the shop's words, never the library's English.
  const Case cases[] = {
      {"not found", [&] { server.set_mode("/app.zip", Mode::NotFound); },
       "下载失败：更新服务器回答 HTTP 404：没有这个文件（Not Found）"},
      {"ranges ignored", [&] { server.set_mode("/app.zip", Mode::IgnoreRange); }, "下载失败：服务器不支持断点续传！"},
      {"connection refused", download_from("http://127.0.0.1:1/app.zip"), "下载失败：更新服务器无法连接"},
      {"unknown host", download_from(QStringLiteral("http://%1/app.zip").arg(kUnresolvableHost)),
       "下载失败：找不到更新服务器的名字"},
      {"no answer", download_from(QStringLiteral("http://127.0.0.1:%1/app.zip").arg(silent.port())),
       "下载失败：数据下载超时，建议重试。"},
      {"timed out", [&] { server.set_mode("/app.zip", Mode::Stall, 1); }, "下载失败：数据下载超时，建议重试。"},
      {"damaged archive", [&] { serve_archive("buffetpos", true); },
       "安装失败：压缩包中的文件已损坏：data/readme.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the same state: fresh settings and version, no marker, no data folder,
    // a normal server and an intact archive. arrange then breaks one thing.
    write_settings(ini());
    ASSERT_TRUE(write_ini_value(kSection, "版本", "1.0", ini()));
    QFile::remove(run.file("started.txt"));
    QDir(run.file("data")).removeRecursively();
    server.set_mode("/app.zip", Mode::Normal);
    serve_archive();
    c.arrange();

    // A fresh downloader and window for each case, with the 300 ms time-out so that stalls fail
    // quickly.
    QuickTimeoutDownloader d;
    UpdateWindow w(d, run.path());
    w.show();
    click(w);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(label(w), c.shown);
    EXPECT_TRUE(control<QPushButton>(w, "下载按钮")->isEnabled());
    // A failed download or install leaves the version and the old files as they were.
    EXPECT_EQ(read_ini_value(kSection, "版本", ini()), "1.0");
    EXPECT_FALSE(QFile::exists(run.file("data/readme.txt")));

    // Restoring settings, mode and archive undoes every arrange, so the same window's second click
    // must complete.
    write_settings(ini());
    server.set_mode("/app.zip", Mode::Normal);
    serve_archive();
    click(w);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(read_ini_value(kSection, "版本", ini()), "2.0");
    EXPECT_TRUE(wait_for_file(run.file("started.txt")));
  }
}

TEST_F(UpdateWindowTest, AFolderThatCannotBeWrittenLeavesTheOldInstallationAsItWas) {
  const QByteArray skin = QFile::encodeName(run.file("skin"));
  {
    QFile old(run.file("buffetpos"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("#!/bin/sh\necho old\n");
  }
  // A read-only skin folder makes replacing skin/update.ini fail during the install.
  ASSERT_EQ(::chmod(skin.constData(), 0555), 0);
  // new.zip is left out of both snapshots because the download writes it before the install fails.
  const QStringList ignored = {run.file("new.zip")};
  const QStringList before = folder_snapshot(run.path(), ignored);

  UpdateWindow w(downloader, run.path());
  w.show();
  {
    // Without this, tests run as root would write the read-only folder anyway; the scope covers
    // only the click.
    PermissionBitsEnforced enforced;
    click(w);
  }
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(label(w).startsWith("安装失败：文件夹无法写入：" + run.file("skin"))) << label(w).toStdString();
  EXPECT_TRUE(control<QPushButton>(w, "下载按钮")->isEnabled());
  // The failed install left every path, mode and content as before.
  EXPECT_EQ(folder_snapshot(run.path(), ignored), before);
  EXPECT_EQ(file_bytes(run.file("new.zip")), archive_bytes);  // kept for the next try

  // Once the folder can be written, the next click installs without downloading again.
  ASSERT_EQ(::chmod(skin.constData(), 0755), 0);
  const auto requests = server.requests_for("/app.zip").size();
  click(w);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(server.requests_for("/app.zip").size(), requests + 1);  // answered 416: nothing left to fetch
  EXPECT_EQ(read_ini_value(kSection, "版本", ini()), "2.0");
  EXPECT_TRUE(wait_for_file(run.file("started.txt")));
}

}  // namespace
