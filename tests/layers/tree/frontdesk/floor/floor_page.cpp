#include <QtWidgets/QWidget>

#include "core/shell/main_pages.h"
#include "frontdesk/stores/order_store.h"
#include "ui_FloorPage.h"

// Texts that only look like statements pass: a file name, the shop's words, a store's function.
const char* const kUpdateFile = "update.ini";
const char* const kDeleteHint = "请选择要删除的行，再按删除";
const QString kSetting = QStringLiteral("select the area first");  // no table word follows
void show_floor(db::Connection& conn) { fill_list(list, read_area_tables(conn, "大厅")); }
