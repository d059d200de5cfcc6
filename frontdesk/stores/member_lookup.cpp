#include "frontdesk/stores/member_lookup.h"

// Reads at most one member by card number. A failed read gives Lookup's failure and no row gives
// an empty Lookup; otherwise the four columns come back in query order.
db::Lookup<PaymentMember> find_payment_member(db::Connection& conn, const QString& card_number) {
  const auto rows = conn.query_texts("select id,姓名,消费积分,消费次数 from 会员 where 卡号=? limit 1", {card_number},
                                     {"id", "姓名", "消费积分", "消费次数"});
  if (!rows) return db::Lookup<PaymentMember>::failure();
  if (rows->empty()) return {};
  const QStringList& row = rows->front();
  return {false, PaymentMember{row[0], row[1], row[2], row[3]}};
}
