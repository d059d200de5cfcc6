#include "order_store.h"

#include <vector>

#include "helpers.h"

// A store holds and runs its statements.
bool open_table(db::Connection& conn, long long id) {
  return conn.run("update `桌台` set 状态='使用中' where 编号=?", {id}) && conn.query("select 流水 from 账单").has_value();
}
