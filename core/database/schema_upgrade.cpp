#include "core/database/schema_upgrade.h"

#include "core/database/second_consumption_template.h"

namespace {
// The upgrade tries each change and expects "already there" for everything done before; any
// other failure is collected and reported, never taken for "already there".
bool run_expecting(db::Connection* conn, const QString& sql, unsigned expected_error, UpgradeLog* log) {
  if (conn->run(sql)) return true;
  if (conn->last_errno() != expected_error && log) log->errors.append(conn->last_error());
  return false;
}
}  // namespace

bool add_column_if_missing(db::Connection* conn, const QString& table, const QString& column, const QString& type,
                           int length, UpgradeLog* log) {
  if (!conn) return false;
  // A failing ALTER costs the server about as much as a successful one: skip what is known.
  if (log && log->existing.contains(table + "." + column)) return false;
  constexpr unsigned kDuplicateColumn = 1060;
  return run_expecting(
      conn, "alter table " + table + " add (" + column + " " + type + "(" + QString::number(length) + "));",
      kDuplicateColumn, log);
}

const QString kSerialReservationTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `流水预留` (`流水` varchar(50) NOT NULL, `终端` varchar(64) NOT NULL,"
    " `启动` varchar(64) NOT NULL DEFAULT '', `时间` datetime NOT NULL DEFAULT current_timestamp(),"
    " PRIMARY KEY (`流水`)) ENGINE=InnoDB");
// In memory on purpose: a restart of the server empties it, so its row names the current run.
const QString kServerRunTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `服务器启动` (`id` int NOT NULL, `标记` varchar(64) NOT NULL, PRIMARY KEY (`id`))"
    " ENGINE=MEMORY");

bool create_table_with_id(db::Connection* conn, const QString& table, UpgradeLog* log) {
  if (!conn) return false;
  if (log && log->existing.contains(table)) return false;
  constexpr unsigned kTableExists = 1050;
  return run_expecting(conn,
                       "CREATE TABLE `" + table +
                           "` (`id` bigint( 20 ) NOT NULL AUTO_INCREMENT  , PRIMARY KEY ( `id` )) ENGINE = InnoDB;",
                       kTableExists, log);
}

namespace {

// An index a statement needs: the front desk's statements that find or lock rows by these columns,
// and the ledger and members pages' reads of a day or a card among years of rows, use it instead of
// reading (and, in a write, locking) the whole table.
struct NeededIndex {
  const char* table;
  const char* name;
  QStringList columns;
};

const std::vector<NeededIndex>& needed_indexes() {
  static const std::vector<NeededIndex> indexes = {
      {"账单", "流水", {"流水"}},
      {"酒水账单", "流水", {"流水"}},
      {"桌台", "流水", {"流水"}},
      {"桌台", "区位", {"区位", "桌号"}},
      {"桌台", "桌号", {"桌号"}},
      {"交班", "流水", {"流水"}},
      {"交班", "操作员交班状态", {"操作员", "交班状态"}},
      {"二消表", "自动编号", {"自动编号"}},
      {"账单", "时间", {"时间"}},
      {"日记账", "时间", {"时间"}},
      {"兑换记录", "卡号", {"卡号"}},
  };
  return indexes;
}

// The leading columns of every index, one "table(a,b)" text per index and per prefix.
QSet<QString> index_prefixes(db::Connection* conn) {
  QSet<QString> prefixes;
  // Only the tables that need one: the server opens every table this reads.
  QStringList tables;
  for (const NeededIndex& index : needed_indexes())
    if (!tables.contains(index.table)) tables << index.table;
  db::Values names(tables.begin(), tables.end());
  const auto rows = conn->query_texts(
      "select table_name, index_name, column_name from information_schema.statistics where table_schema=database() "
      "and table_name in (" + QStringList(tables.size(), "?").join(",") + ") order by table_name, index_name, seq_in_index",
      names, {"table_name", "index_name", "column_name"});
  if (!rows) return prefixes;
  QString table, index, columns;
  for (const QStringList& r : *rows) {
    if (r[0] != table || r[1] != index) columns.clear();
    table = r[0];
    index = r[1];
    columns += (columns.isEmpty() ? "" : ",") + r[2];
    prefixes.insert(table + "(" + columns + ")");
  }
  return prefixes;
}

}  // namespace

bool add_index_if_missing(db::Connection* conn, const QString& table, const QString& name, const QStringList& columns,
                          UpgradeLog* log) {
  if (!conn) return false;
  const QString key = table + "(" + columns.join(",") + ")";
  if (log && log->indexes.contains(key)) return false;
  QStringList quoted;
  for (const QString& c : columns) quoted << "`" + c + "`";
  constexpr unsigned kDuplicateKeyName = 1061;
  const bool added = run_expecting(
      conn, "alter table `" + table + "` add index `" + name + "` (" + quoted.join(",") + ")", kDuplicateKeyName, log);
  if (added && log) log->indexes.insert(key);
  return added;
}

QString upgrade_schema(db::Connection* conn) {
  if (!conn) return {};
  UpgradeLog log;
  // What is there already; when this cannot be read, every change is simply tried. Only the
  // tables changed below: the server opens the definition of every table this reads (a table
  // missing from the list is merely tried and answered "already there").
  const QStringList tables = {"设置", "酒水账单", "二消表", "账单", "会员", "2014", "流水预留", "服务器启动"};
  if (auto columns = conn->query_texts(
          "select table_name, column_name from information_schema.columns where table_schema=database() "
          "and table_name in (" + QStringList(tables.size(), "?").join(",") + ")",
          db::Values(tables.begin(), tables.end()), {"table_name", "column_name"})) {
    for (const QStringList& c : *columns) {
      log.existing.insert(c[0]);
      log.existing.insert(c[0] + "." + c[1]);
    }
  }
  log.indexes = index_prefixes(conn);
  QStringList& errors = log.errors;
  // Writes that must succeed once their column or table is there.
  auto must = [&](const QString& sql, const db::Values& values = {}) {
    if (!conn->run(sql, values)) errors.append(conn->last_error());
  };
  // Each step completes on its own whatever an earlier, interrupted start left: a table, then
  // each of its columns; a default goes into a setting that never got one (NULL), never over a
  // value the shop chose. The tables created here take the database's charset (gbk), like the
  // shipped ones.
  add_column_if_missing(conn, "设置", "无限库存", "varchar", 50, &log);
  add_column_if_missing(conn, "酒水账单", "锅底编号", "int", 11, &log);
  // Whether a line's goods left stock; lines already there stay NULL and follow the setting.
  add_column_if_missing(conn, "酒水账单", "出库", "tinyint", 1, &log);
  add_column_if_missing(conn, "设置", "二消模板", "text", 0, &log);
  must("update 设置 set `二消模板`=? where id=1 and `二消模板` is null", {default_second_consumption_template()});
  if (create_table_with_id(conn, "二消表", &log)) log.existing.insert("二消表");
  add_column_if_missing(conn, "二消表", "名称", "varchar", 50, &log);
  add_column_if_missing(conn, "二消表", "数量", "varchar", 50, &log);
  add_column_if_missing(conn, "二消表", "单价", "varchar", 50, &log);
  add_column_if_missing(conn, "二消表", "编号", "int", 11, &log);
  add_column_if_missing(conn, "二消表", "自动编号", "varchar", 50, &log);
  add_column_if_missing(conn, "二消表", "时间", "varchar", 50, &log);
  add_column_if_missing(conn, "二消表", "锅底编号", "int", 50, &log);
  add_column_if_missing(conn, "设置", "锅底", "varchar", 50, &log);
  must("update 设置 set `锅底`='10|是' where id=1 and `锅底` is null");
  add_column_if_missing(conn, "账单", "锅底", "decimal", 50, &log);
  add_column_if_missing(conn, "设置", "新版提示", "varchar", 50, &log);
  add_column_if_missing(conn, "账单", "备注", "text", 0, &log);
  add_column_if_missing(conn, "账单", "清台备注", "text", 0, &log);
  // The member types are seeded once: the table `2014` marks it done, so it is made last, and a
  // start that died halfway adds only the rows still missing.
  const qsizetype errors_before_seeding = log.errors.size();
  if (!log.existing.contains("2014")) {
    must("insert into 大类 (类) select '会员类型' from dual where not exists (select 1 from 大类 where 类='会员类型')");
    for (const char* type : {"免费会员", "普通会员", "高级会员", "VIP会员", "黄金会员"})
      must("insert into 分类 (名称,类型) select ?,'会员类型' from dual "
           "where not exists (select 1 from 分类 where 名称=? and 类型='会员类型')",
           {type, type});
  }
  add_column_if_missing(conn, "会员", "会员类型", "varchar", 50, &log);
  // A seeding that failed is tried again at the next start.
  if (log.errors.size() == errors_before_seeding) create_table_with_id(conn, "2014", &log);
  add_column_if_missing(conn, "设置", "抽奖", "text", 0, &log);
  must("update 设置 set `抽奖`='1,2|-1|2,3,4' where id=1 and `抽奖` is null");
  // Serials reserved by the terminals that made them; one statement, so it is there whole or not at all.
  if (!log.existing.contains("流水预留")) {
    must(kSerialReservationTable);
    log.existing.insert("流水预留");
  }
  if (!log.existing.contains("服务器启动")) must(kServerRunTable);
  for (const NeededIndex& index : needed_indexes())
    add_index_if_missing(conn, index.table, index.name, index.columns, &log);
  errors.removeDuplicates();
  return errors.join("\n");
}
