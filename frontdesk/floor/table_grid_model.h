#pragma once
#include <QAbstractListModel>
#include <QIcon>

#include <array>
#include <vector>

#include "frontdesk/stores/table_states.h"
#include "frontdesk/stores/table_store.h"

// The floor's icons: one item per table with a known state, captioned with its name, showing
// the picture of its state, valued with its 编号. The five pictures are made once and shared
// by every item, so a redraw of hundreds of tables loads nothing.
class TableGridModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  // The pictures of the states, in the order of their picture numbers (1.png to 5.png).
  void set_pictures(const std::array<QIcon, 5>& pictures);

  // Replaces every item; a table whose state text is none of the five gets no item.
  void set_tables(const std::vector<FloorTable>& tables);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Items as the program counts them, from 1; 0 or empty outside the list.
  long long table_id(int position) const;
  QString caption(int position) const;
  int picture(int position) const;  // the picture number of the item's state

 private:
  struct Item {
    long long id;
    QString name;
    int picture;
  };
  const Item* item(int position) const;
  std::array<QIcon, 5> pictures_;
  std::vector<Item> items_;
};
