/*
 * Reads the single settings row and the update hint over a given connection, and splits the stored
 * 锅底 text into its fields. Each read turns a failed query into nullopt and a missing row into an
 * empty value, so a caller can tell a server that did not answer from a table with no row.
 */
#include "core/state/settings_store.h"

#include "core/database/db.h"
#include "helpers.h"

std::optional<SettingsRecord> read_settings_row(db::Connection& connection) {
  const auto result = connection.query("SELECT * FROM `设置` where id=1");
  if (!result) return std::nullopt;
  SettingsRecord r;
  if (result->empty()) return r;
  const db::Row& row = result->rows.front();
  r.店名 = row["店名"];
  r.联系电话 = row["联系电话"];
  r.qq号码 = row["qq号码"];
  // The only numeric member: static_cast drops any fraction of the converted number, so 2.9
  // becomes 2.
  r.设置限时 = static_cast<int>(text_to_number(row["设置限时"]));
  r.消费模式 = row["消费模式"];
  r.帮助提示 = row["帮助提示"];
  r.循环时间 = row["循环时间"];
  r.押金 = row["押金"];
  r.餐具 = row["餐具"];
  r.中午价格 = row["中午价格"];
  r.晚上价格 = row["晚上价格"];
  r.中午时间 = row["中午时间"];
  r.晚上时间 = row["晚上时间"];
  r.其他价格 = row["其他价格"];
  r.托盘提示 = row["托盘提示"];
  r.积分 = row["积分"];
  r.邮件 = row["邮件"];
  r.模板 = row["模板"];
  r.打印 = row["打印"];
  r.无限库存 = row["无限库存"];
  r.二消模板 = row["二消模板"];
  r.锅底 = row["锅底"];
  r.新版提示 = row["新版提示"];
  r.抽奖 = row["抽奖"];
  return r;
}

QStringList hotpot_setting_fields(const QString& stored) {
  QStringList fields = stored.isEmpty() ? QStringList() : stored.split('|');
  const QStringList defaults = {QStringLiteral("10"), QStringLiteral("是")};
  // Only defaults beyond the stored count are appended: "15" gives ["15","是"], "" gives
  // ["10","是"], and two or more stored fields are kept as they are.
  for (qsizetype i = fields.size(); i < defaults.size(); ++i) fields << defaults[i];
  return fields;
}

std::optional<QString> read_update_hint(db::Connection& connection) {
  const auto rows = connection.query_texts("select 新版提示 from `设置` limit 1", {}, {"新版提示"});
  if (!rows) return std::nullopt;
  return rows->empty() ? QString() : rows->front().front();
}
