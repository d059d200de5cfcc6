#pragma once
#include <QString>

// The scripts that install, start, stop and remove the shop's own database server in run
// folder/mysql (the install script also makes the program's account and database). No widgets:
// the shell writes and runs them.

inline const QString kInstallScript = QStringLiteral("安装服务");
inline const QString kStartScript = QStringLiteral("启动服务");
inline const QString kStopScript = QStringLiteral("停止服务");
inline const QString kRemoveScript = QStringLiteral("卸载服务");

// Writes <base name>.sh of the four scripts into folder, executable; a folder that is missing
// leaves them unwritten.
void write_service_scripts(const QString& folder);
