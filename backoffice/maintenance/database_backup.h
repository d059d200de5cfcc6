#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "database/db.h"

// Backups of the whole shop database as SQL dump files in the data folder, written with
// mariadb-dump and loaded back with the mariadb client. The password goes to the tools in an
// option file only its owner can read, never on their command line (which `ps` shows).

// What a backup or a restore did: ok, or the cashier's failure text; the file concerned
// (the backup written, or the safety copy taken before a restore).
struct MaintenanceResult {
  bool ok = false;
  QString message;
  QString file;
};

// The connection values of the shop's database as the program connects (host of ip.ini).
db::ConnectParams shop_database_params();

// "<run folder>/data".
QString backup_folder();

// The file name of a backup taken at this moment: "2014年05月24日09时05分03秒.sql".
QString backup_file_name(const QDateTime& at);

// The backups in the folder (every *.sql, letter case ignored), full paths, by name (which is by
// time, as the names are the date and time).
QStringList list_backups(const QString& folder);

// The caption of a backup in the list: its file name up to the first ".sql" (letter case ignored).
QString backup_caption(const QString& path);

// True when the file ends with the line mariadb-dump writes last ("-- Dump completed on ..."):
// a dump cut short lacks it. Reads only the end of the file.
bool is_complete_dump(const QString& path);

// Writes a dump of the database into the folder (made when missing), named by `at` with
// `name_suffix` before ".sql". The dump goes to a ".sql.part" file first, renamed only when the
// tool ended with status 0 and the dump is complete; otherwise the part file is removed and the
// result says why. A file of the same name is replaced.
MaintenanceResult run_mysqldump(const db::ConnectParams& params, const QString& folder,
                                const QDateTime& at = QDateTime::currentDateTime(),
                                const QString& name_suffix = {});

// Loads one dump into the database with the mariadb client (the file as its standard input).
MaintenanceResult run_mysql_restore(const db::ConnectParams& params, const QString& file);

// A restore as the settings window does it: refused for a dump that is not complete (nothing
// touched); otherwise a safety dump of the current data first, into `folder` (no restore when it
// fails), then the load. The result's file is the safety copy, also when the load failed.
MaintenanceResult restore_backup(const db::ConnectParams& params, const QString& file, const QString& folder,
                                 const QDateTime& at = QDateTime::currentDateTime());

// The name part a safety copy gets before ".sql".
inline const char* const kSafetyCopySuffix = "还原前";

// The messages shown for these operations.
inline const char* const kBackupDoneMessage = "备份成功，数据库文件保存到，运行文件目录下的data文件夹";
inline const char* const kRestoreDoneMessage = "恢复数据库成功";
inline const char* const kRestoreFailedMessage = "恢复失败";
