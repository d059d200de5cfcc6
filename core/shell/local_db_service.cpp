#include "core/shell/local_db_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "core/database/connect_params.h"
#include "core/database/local_server_scripts.h"
#include "core/kit/busy_notice.h"
#include "core/state/program_connection.h"
#include "core/shell/message_window.h"
#include "core/state/program_end.h"
#include "core/state/program_state.h"
#include "helpers.h"
#include "ini_file.h"
#include "off_window_thread.h"

namespace {

QString mysql_folder() { return QDir(get_current_directory()).filePath("mysql"); }

// Debian keeps the server in sbin, which is not on an ordinary user's PATH.
QString server_program() {
  QString path = QStandardPaths::findExecutable("mariadbd");
  if (path.isEmpty()) path = QStandardPaths::findExecutable("mariadbd", {"/usr/sbin", "/usr/local/sbin", "/sbin"});
  return path.isEmpty() ? QStringLiteral("/usr/sbin/mariadbd") : path;
}

void run_install_and_start() {
  run_service_script(kInstallScript);
  run_service_script(kStartScript);
}

}  // namespace

void write_mysql_service_files() {
  const QString folder = mysql_folder();
  const QString base = folder + "/";  // the server's basedir, with a trailing "/"
  const QString ini = base + "my.ini";
  const QString server = server_program();
  const QString prefix = QFileInfo(QFileInfo(server).absolutePath()).absolutePath();
  const unsigned port = database_params(QString()).port;
  // A Unix socket path holds 107 bytes at the most (the scripts use the same rule).
  QString socket = base + "mysqld.sock";
  if (socket.toUtf8().size() > 100) socket = QString("/tmp/buffetpos-mysqld-%1.sock").arg(port);

  write_ini_value("mysqld", "basedir", base, ini);
  write_ini_value("mysqld", "datadir", base + "data", ini);
  write_ini_value("WinMySQLadmin", "Server", server, ini);
  write_ini_value("mysqld", "port", QString::number(port), ini);
  write_ini_value("mysqld", "bind-address", "127.0.0.1", ini);
  // Without it 127.0.0.1 would be matched as localhost, whose root logs in by socket only.
  write_ini_value("mysqld", "skip-name-resolve", "1", ini);
  write_ini_value("mysqld", "socket", socket, ini);
  write_ini_value("mysqld", "tmpdir", base + "tmp", ini);
  write_ini_value("mysqld", "pid-file", base + "mysqld.pid", ini);
  write_ini_value("mysqld", "log-error", base + "mysqld.err", ini);
  // basedir is the shop's folder, so the server's own files are named outright.
  write_ini_value("mysqld", "lc-messages-dir", prefix + "/share/mysql", ini);
  write_ini_value("mysqld", "character-sets-dir", prefix + "/share/mysql/charsets", ini);
  write_ini_value("mysqld", "plugin-dir", prefix + "/lib/mysql/plugin", ini);

  write_service_scripts(folder);

  run_install_and_start();
}

bool run_service_script(const QString& base_name) {
  const QString folder = mysql_folder();
  const QString script = folder + "/" + base_name + ".sh";
  if (!QFileInfo(script).isFile()) return false;
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardOutputFile(folder + "/service.log", QIODevice::Append);
  process.start("/bin/sh", {script});
  if (!process.waitForStarted()) return false;
  process.waitForFinished(-1);
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool wait_for_database_or_install(const std::function<void()>& after_first_wait) {
  ProgramState& s = state();
  // The connection is not retried during the waits: with one the loop ends after the first.
  for (int waits = 1;; ++waits) {
    QThread::msleep(50);
    if (waits == 1 && after_first_wait) after_first_wait();
    if (waits >= 4) break;
    if (program_connection_open()) return true;
  }
  show_message("检测没有找到数据库，请点击安装", MessageInformation, s.skin_picture);
  {
    // The install takes seconds: the user sees that it works, and the scripts run off the window
    // thread. The connection is in use by the windows' hooks, so it is remade on this thread.
    const BusyNotice notice(QStringLiteral("正在安装数据库，请稍候……"), QStringLiteral("正在安装数据库提示"));
    keep_painting_while([] {
      write_mysql_service_files();
      run_install_and_start();
    });
    connect_and_upgrade_db();
    keep_painting_while(run_install_and_start);
  }
  s.mysql_server_version = program_connection_open() ? s.db_connection->server_version() : QString();
  if (!s.mysql_server_version.isEmpty()) {
    show_message("数据库安装成功,点击进入系统吧！", MessageInformation, s.skin_picture);
    return true;
  }
  show_message("数据库安装失败请重现打开软件再试！", MessageError, s.skin_picture);
  end_program(1);
}
