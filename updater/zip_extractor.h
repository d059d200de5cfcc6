#pragma once
#include <QObject>
#include <QString>

// Unpacks every entry of a ZIP archive into a folder. All entries are first checked (names,
// kinds, CRC) and written into a staging folder inside the target, and only then moved into
// place all or nothing, so a damaged or hostile archive or a folder that refuses a file leaves
// the installation as it was. Files are replaced by rename, which works for a running program too.
class ZipExtractor : public QObject {
  Q_OBJECT
 public:
  explicit ZipExtractor(QObject* parent = nullptr);

  // True when every entry is in place; error() tells why not.
  bool extract(const QString& archive, const QString& target_folder);
  // The name of the entry written last (valid while extract_progress runs).
  QString current_entry_name() const { return current_entry_name_; }
  QString error() const { return error_; }
  // After a failure: true when the archive itself is at fault (damaged, unsafe, no ZIP at all),
  // so that only downloading it again can help.
  bool archive_unusable() const { return archive_unusable_; }

 signals:
  // After each written entry: the entries written before it × 100 / all entries; once all are
  // in place: 100.
  void extract_progress(int percent);

 private:
  QString current_entry_name_;
  QString error_;
  bool archive_unusable_ = false;
};
