#pragma once
#include <QString>

#include <functional>

// The shop's own database server in run folder/mysql: a MariaDB server with its my.ini, its
// data folder and four scripts (install, start, stop, remove) that the program writes and runs.

// Writes run folder/mysql/my.ini (paths, port and the server's own folders into the shipped
// copy) and the scripts 安装服务.sh, 启动服务.sh, 停止服务.sh and 卸载服务.sh, then runs the
// install and the start script. Writing fails silently when the folder mysql is missing.
void write_mysql_service_files();

// Runs run folder/mysql/<base_name>.sh hidden and waits for it; true when it ran and exited 0.
bool run_service_script(const QString& base_name);

// At start: waits for the connection (four times 50 ms at the most) and, when there is none,
// installs and starts the local server, connects again and tells the user the outcome. A
// connection begun on another thread is taken by after_first_wait, so that it is made during the
// first wait. Returns true with a connection; a failed installation ends the program after its
// message.
bool wait_for_database_or_install(const std::function<void()>& after_first_wait = {});
