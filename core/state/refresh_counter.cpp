#include "core/state/refresh_counter.h"

#include "core/database/db.h"
#include "core/state/program_state.h"

namespace {
// The number at the start of the text, as the program reads typed figures ("" and "abc" are 0).
// Written out so that strict mode never meets a text that is not a number.
const char* const kCounterNumber =
    "COALESCE(NULLIF(REGEXP_SUBSTR(刷新,'^[[:space:]]*[-+]{0,1}([0-9]+[.]{0,1}[0-9]*|[.][0-9]+)'),''),'0')";

QString bump_statement() {
  const QString number = kCounterNumber;
  return "update 刷新 set 刷新=IF(" + number + "+0>=99.9999999,1," + number + "+1) where id=1";
}
}  // namespace

bool bump_refresh_counter(db::Connection& connection) {
  // Inside a transaction it travels with the next statement (the COMMIT as a rule).
  return connection.run_ahead(bump_statement());
}

bool bump_refresh_counter_unless_held(db::Connection& connection) {
  return connection.run(db::without_lock_wait(bump_statement()));
}

void bump_refresh_counter() {
  if (state_exists() && state().db_connection) bump_refresh_counter(*state().db_connection);
}

std::optional<QString> read_refresh_marker(db::Connection& connection, bool claim_lock) {
  const auto result = claim_lock ? connection.query("select (select 刷新 from 刷新 where id=1) as 刷新, " +
                                                    connection.alive_lock_claim() + " as claimed")
                                 : connection.query("select * from 刷新 where id=1");
  if (!result) return std::nullopt;
  return result->empty() ? QString() : result->rows.front()["刷新"];
}
