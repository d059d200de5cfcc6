#pragma once
#include <QString>

#include "core/database/list_read.h"

// The member a payment window holds: what it shows and what the payment writes back.
struct PaymentMember {
  QString id;      // 会员.id
  QString name;    // 姓名
  QString points;  // 消费积分
  QString visits;  // 消费次数
};

// The member of a card number (卡号): found, none, or the read failed.
db::Lookup<PaymentMember> find_payment_member(db::Connection& conn, const QString& card_number);
