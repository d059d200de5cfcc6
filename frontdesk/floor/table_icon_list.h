#pragma once
#include <QIcon>

#include <vector>

#include "frontdesk/stores/change_table.h"

class PictureGroup;

class QListWidget;

// Shows tables as icons with their names; each item's value (Qt::UserRole) is the table's 编号.
void fill_table_icons(QListWidget* list, const QIcon& picture, const std::vector<TableIcon>& tables);
// The table picture of the icon lists (skin/xingbie_skin/customscan.png below the current folder),
// added to the picture group once per caller.
QIcon load_table_icon_picture(PictureGroup& group);
