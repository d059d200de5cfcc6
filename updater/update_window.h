#pragma once
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class RangeDownloader;
class ZipExtractor;
namespace Ui {
class UpdateWindow;
}

// The updater's one window. A click on its button downloads the new version, unpacks it into
// the run folder, records the new version text, starts the main program again and closes the
// window; all of it runs inside the click handler.
class UpdateWindow : public QWidget {
  Q_OBJECT
 public:
  UpdateWindow(RangeDownloader& downloader, const QString& run_folder, QWidget* parent = nullptr);
  ~UpdateWindow() override;

  void on_update_created();
  void on_update_download_clicked();
  void on_download_progress(const QString& save_path, std::int64_t total_bytes, int speed_kb, int percent);
  void on_download_status(const QString& url, int http_status, const QString& status_text, int percent);
  void on_update_extract_progress(int percent);
  // Runs once, when the window closes (by the operator or at the end of the installation).
  void on_update_destroyed();
  // A text in place of the first progress text (what the start found of an earlier run).
  void show_note(const QString& text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString setting(const QString& key) const;
  void show_download_failure(int http_status, const QString& outcome);
  // The downloaded archive; empty when "文件名" is not set.
  QString archive_path() const;

  std::unique_ptr<Ui::UpdateWindow> ui;
  ZipExtractor* ZIP压缩1;
  RangeDownloader& downloader_;
  QString run_folder_;
  bool destroyed_ = false;
};
