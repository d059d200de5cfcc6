#include "start_window.h"

#include <QApplication>

#include "database/schema_upgrade.h"
#include "message_window.h"
#include "program_state.h"

void open_start_window() {
  connect_and_upgrade_db();
  show_message(state().db_connection ? "数据库已连接" : "数据库连接失败", MessageInformation, state().skin_picture);
  QApplication::quit();
}
