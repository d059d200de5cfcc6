/*
 * Holds the floor's table items and serves them to views as name, state picture and 编号, counted
 * from 1 by the program and from 0 by Qt.
 */
#include "frontdesk/floor/table_grid_model.h"

void TableGridModel::set_pictures(const std::array<QIcon, 5>& pictures) {
  pictures_ = pictures;
  // Only the decoration of the rows changes, so views redraw without a reset; an empty model
  // signals nothing, as index(-1) would be invalid.
  if (!items_.empty()) emit dataChanged(index(0), index(rowCount() - 1), {Qt::DecorationRole});
}

void TableGridModel::set_tables(const std::vector<FloorTable>& tables) {
  beginResetModel();
  items_.clear();
  items_.reserve(tables.size());
  for (const FloorTable& t : tables)
    if (const auto state = table_state_from_text(t.state)) items_.push_back({t.id, t.name, table_state_picture(*state)});
  endResetModel();
}

int TableGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TableGridModel::data(const QModelIndex& index, int role) const {
  const Item* i = item(index.row() + 1);
  if (!i || index.parent().isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return i->name;
    case Qt::DecorationRole:
      // Picture numbers run from 1 to 5, so 1 is taken off for the array index.
      return pictures_[static_cast<size_t>(i->picture - 1)];
    case Qt::UserRole:
      return i->id;
    default:
      return {};
  }
}

const TableGridModel::Item* TableGridModel::item(int position) const {
  // Null outside 1 to size, which makes the three accessors below return 0 or an empty text.
  return position >= 1 && position <= static_cast<int>(items_.size()) ? &items_[static_cast<size_t>(position - 1)]
                                                                      : nullptr;
}

long long TableGridModel::table_id(int position) const { return item(position) ? item(position)->id : 0; }

QString TableGridModel::caption(int position) const { return item(position) ? item(position)->name : QString(); }

int TableGridModel::picture(int position) const { return item(position) ? item(position)->picture : 0; }
