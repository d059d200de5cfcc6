#include "frontdesk/floor/table_order_opener.h"

namespace {
TableOrderOpener& opener() {
  static TableOrderOpener o;
  return o;
}
}  // namespace

void set_table_order_opener(TableOrderOpener o) { opener() = std::move(o); }

void open_table_order(QWidget* parent, const QString& table_id) {
  // A copy: the window it opens may set another opener meanwhile.
  if (const TableOrderOpener o = opener()) o(parent, table_id);
}
