#include "update_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include "download_math.h"
#include "helpers.h"
#include "ini_file.h"
#include "process_start.h"
#include "range_downloader.h"
#include "transfer_failure.h"
#include "ui_UpdateWindow.h"
#include "version_text.h"
#include "zip_extractor.h"

namespace {
const QString kSection = QStringLiteral("下载");
}  // namespace

UpdateWindow::UpdateWindow(RangeDownloader& downloader, const QString& run_folder, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::UpdateWindow>()),
      ZIP压缩1(new ZipExtractor(this)),
      downloader_(downloader),
      run_folder_(run_folder) {
  ui->setupUi(this);
  ui->进度条EX1->setTextVisible(false);
  ZIP压缩1->setObjectName(QStringLiteral("ZIP压缩1"));
  connect(ui->下载按钮, &QPushButton::clicked, this, &UpdateWindow::on_update_download_clicked);
  connect(ZIP压缩1, &ZipExtractor::extract_progress, this, &UpdateWindow::on_update_extract_progress);
  on_update_created();
}

UpdateWindow::~UpdateWindow() { on_update_destroyed(); }

QString UpdateWindow::setting(const QString& key) const {
  return read_ini_value(kSection, key, QString(), run_folder_ + "/skin/update.ini");
}

QString UpdateWindow::archive_path() const {
  const QString name = setting(QStringLiteral("文件名"));
  return name.isEmpty() ? QString() : run_folder_ + "/" + name;
}

void UpdateWindow::on_update_created() { setWindowTitle(setting(QStringLiteral("标题"))); }

void UpdateWindow::on_update_download_clicked() {
  const QString archive = archive_path();
  if (archive.isEmpty()) {  // the run folder itself must never become the archive
    show_download_failure(0, RangeDownloader::kFileNotOpened);
    return;
  }
  // Events run during the download; a second click then would only report "already running".
  ui->下载按钮->setEnabled(false);
  const QPointer<UpdateWindow> alive(this);
  downloader_.init(
      [this](const QString& path, std::int64_t total, int speed, int percent) {
        on_download_progress(path, total, speed, percent);
      },
      [this](const QString& url, int status, const QString& text, int percent) {
        on_download_status(url, status, text, percent);
      });
  downloader_.set_save_path(archive);
  downloader_.set_url(setting(QStringLiteral("下载地址")), QString());
  downloader_.set_buffer_size(download::buffer_size_from_text(setting(QStringLiteral("缓冲区尺寸"))));
  downloader_.start();
  if (alive) ui->下载按钮->setEnabled(true);  // after any failure the operator may try again
}

void UpdateWindow::on_download_progress(const QString& save_path, std::int64_t total_bytes, int speed_kb,
                                        int percent) {
  ui->进度条EX1->setValue(percent);
  ui->标签EX1->setText(QStringLiteral("保存路径：") + save_path + QStringLiteral("\n\n文件大小：") +
                       format_byte_size(total_bytes) + QStringLiteral("\n\n下载进度：") + QString::number(percent) +
                       QStringLiteral("%\n\n下载速度：") + QString::number(speed_kb) + QStringLiteral(" KB/S"));
}

void UpdateWindow::on_download_status(const QString& url, int http_status, const QString& status_text,
                                      int percent) {
  if (status_text != RangeDownloader::kComplete) {
    // An empty text without an HTTP error is an abort noticed between two ranges: the window
    // is going away.
    if ((!status_text.isEmpty() || http_status > 299) && !destroyed_) show_download_failure(http_status, status_text);
    return;
  }
  ui->进度条EX1->setValue(0);
  ui->标签EX1->setText(QStringLiteral("开始安装........."));
  const QString archive = archive_path();
  if (ZIP压缩1->extract(archive, run_folder_)) return;
  ui->标签EX1->setText(QStringLiteral("安装失败：") + ZIP压缩1->error());
  // A retry downloads a damaged archive anew; after any other failure it only installs again.
  if (ZIP压缩1->archive_unusable()) QFile::remove(archive);
}

void UpdateWindow::show_download_failure(int http_status, const QString& outcome) {
  // After an HTTP error the outcome is only the server's reason phrase (maybe empty): the status
  // says what happened.
  ui->标签EX1->setText(QStringLiteral("下载失败：") +
                       (http_status > 299
                            ? http_status_text(QString::fromUtf8(kUpdateServerName), http_status, outcome.toLatin1())
                            : outcome));
}

void UpdateWindow::on_update_extract_progress(int percent) {
  ui->进度条EX1->setValue(percent);
  ui->标签EX1->setText(QStringLiteral("抽取：") + ZIP压缩1->current_entry_name());
  if (percent != 100) return;

  const VersionAnswer answer = fetch_version_text(setting(QStringLiteral("新版本号地址")));
  QString version_problem = answer.problem;
  if (answer.version &&
      !write_ini_value(kSection, QStringLiteral("版本"), *answer.version, run_folder_ + "/skin/update.ini"))
    version_problem = QStringLiteral("skin/update.ini 无法写入");
  const QString program = run_folder_ + "/" + setting(QStringLiteral("程序名"));
  const bool started = start_program_detached(program, {}, run_folder_);
  downloader_.close();
  if (!started) {
    // The window stays, so the operator learns that the program has to be started by hand.
    ui->标签EX1->setText(QStringLiteral("程序启动失败：") + program);
    return;
  }
  if (!version_problem.isEmpty()) {
    // The installed version keeps its old record, so the update will be offered again: the
    // window stays to say why. The archive is installed and of no more use.
    QFile::remove(archive_path());
    ui->标签EX1->setText(QStringLiteral("安装完成，但新版本号没有记录（") + version_problem +
                         QStringLiteral("），下次启动时可能再次提示更新。"));
    return;
  }
  // Closed once the click handler that runs all of this has returned.
  QTimer::singleShot(0, this, [this] { close(); });
}

void UpdateWindow::on_update_destroyed() {
  if (destroyed_) return;
  destroyed_ = true;
  downloader_.abort();
  if (const QString archive = archive_path(); !archive.isEmpty()) QFile::remove(archive);
}

void UpdateWindow::show_note(const QString& text) { ui->标签EX1->setText(text); }

void UpdateWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) on_update_destroyed();
}
