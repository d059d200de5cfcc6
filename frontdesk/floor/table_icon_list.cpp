/*
 * Fills list widgets with table icons sharing one picture, and loads that picture into a picture
 * group.
 */
#include "frontdesk/floor/table_icon_list.h"

#include <QListWidget>

#include "core/kit/picture_group.h"
#include "helpers.h"

void fill_table_icons(QListWidget* list, const QIcon& picture, const std::vector<TableIcon>& tables) {
  // Clearing first means the list shows exactly these tables, in their order.
  list->clear();
  for (const TableIcon& table : tables) {
    auto* item = new QListWidgetItem(picture, table.name, list);
    item->setData(Qt::UserRole, table.id);
  }
}

QIcon load_table_icon_picture(PictureGroup& group) {
  return QIcon(group.at(group.add_file(get_current_directory() + "/skin/xingbie_skin/customscan.png")));
}
