// Times the backup button's path (option file, part file, completeness check, rename) against a
// bare mariadb-dump with the same options on the same database, side by side, and prints the
// ratio. Either side failing, or the backup's file not the size of the bare dump (every row in
// it), fails the run. A private server is started unless BUFFETPOS_DB_PORT names one.
//
//   bench_backup [bills (3000)] [rounds (5)]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <vector>

#include "backoffice/stores/database_backup.h"
#include "bench_support.h"
#include "core/database/connect_params.h"
#include "core/database/schema_upgrade.h"
#include "test_db.h"

namespace {

constexpr int kLinesPerBill = 3;
constexpr int kRowsPerInsert = 1000;

bool fail(const QString& what) {
  std::fprintf(stderr, "bench_backup: %s\n", what.toUtf8().constData());
  return false;
}

bool seed(db::Connection& conn, int bills) {
  for (int from = 0; from < bills; from += kRowsPerInsert) {
    const int to = std::min(bills, from + kRowsPerInsert);
    QStringList bill_rows, line_rows;
    for (int i = from; i < to; ++i) {
      const QString serial = QString("2014%1").arg(i, 10, 10, QChar('0'));
      const QString date = QString("2014-%1-%2").arg(i % 12 + 1, 2, 10, QChar('0')).arg(i % 28 + 1, 2, 10, QChar('0'));
      bill_rows << QString("('%1','%2号桌','4','0','3','1','20.00','168.00','收银员','未交班','%3','8.00','36.00',"
                           "'48-30-18','假','已结算','晚上','%3 19:20:00',30.00,'现金结算')")
                       .arg(serial)
                       .arg(i % 40 + 1)
                       .arg(date);
      for (int l = 0; l < kLinesPerBill; ++l)
        line_rows << QString("('%1','2','6.00','%2','%3','%4')")
                         .arg(l == 0 ? "王老吉" : l == 1 ? "雪花啤酒" : "麻辣锅底")
                         .arg(serial)
                         .arg(l + 1)
                         .arg(date);
    }
    if (!conn.run("insert into 账单 (流水,桌号,人次,老人,成人,儿童,押金,现金消费,操作员,交班状态,时间,餐具,酒水,"
                  "成老童,自定义押金,结算,时间段,详细时间,锅底,消费类型) values " +
                  bill_rows.join(',')) ||
        !conn.run("insert into 酒水账单 (名称,数量,单价,流水,商品编号,时间) values " + line_rows.join(',')))
      return fail(conn.last_error());
  }
  return true;
}

// Seconds of a bare mariadb-dump with the same options, the password on its command line;
// nullopt when it failed.
std::optional<double> bare_dump_seconds(const db::ConnectParams& p, const QString& file) {
  QElapsedTimer t;
  t.start();
  QProcess process;
  process.start("mariadb-dump",
                {"--no-defaults", "--user=" + p.user, "--password=" + p.password, "--host=127.0.0.1",
                 "--port=" + QString::number(p.port), "--protocol=TCP", "--single-transaction",
                 "--default-character-set=utf8mb4", "--result-file=" + file, p.database});
  process.waitForFinished(-1);
  const double s = t.nsecsElapsed() / 1e9;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    fail("bare mariadb-dump failed: " + QString::fromLocal8Bit(process.readAllStandardError()));
    return std::nullopt;
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int bills = argc > 1 ? std::max(1, atoi(argv[1])) : 3000;
  const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
  bench::ServerForRun server_for_run;

  db::ConnectParams admin = database_params("127.0.0.1");
  admin.database.clear();
  admin.read_timeout = admin.write_timeout = 120;
  QString error;
  auto server = db::Connection::open(admin, &error);
  if (!server) return fail("no server: " + error), 1;
  db::ConnectParams p = admin;
  p.database = QString("bench_backup_%1").arg(QCoreApplication::applicationPid());
  if (const QString failed = create_shipped_database(admin, p.database); !failed.isEmpty()) return fail(failed), 1;

  int status = 1;
  [&] {
    auto conn = db::Connection::open(p, &error);
    if (!conn) return void(fail("cannot connect " + error));
    upgrade_schema(conn.get());
    QElapsedTimer t;
    t.start();
    if (!seed(*conn, bills)) return;
    std::printf("seeded %d bills with %d lines each in %.2f s\n", bills, kLinesPerBill, t.nsecsElapsed() / 1e9);

    QTemporaryDir folder;
    std::vector<double> ours, bare;
    qint64 size = 0, bare_size = 0;
    for (int round = 0; round < rounds; ++round) {
      // Alternate which goes first, so caches favour neither.
      for (int which = 0; which < 2; ++which) {
        if ((which == 0) == (round % 2 == 0)) {
          t.restart();
          const MaintenanceResult r = run_mysqldump(p, folder.path());
          ours.push_back(t.nsecsElapsed() / 1e6);
          if (!r.ok) return void(fail(r.message));
          size = QFileInfo(r.file).size();
          QFile::remove(r.file);
        } else {
          const auto s = bare_dump_seconds(p, folder.filePath("bare.sql"));
          if (!s) return;
          bare.push_back(*s * 1000);
          bare_size = QFileInfo(folder.filePath("bare.sql")).size();
        }
      }
      // The same rows in both: the files differ only in the dump's time stamp.
      if (std::abs(size - bare_size) > bare_size / 100 || size == 0)
        return void(fail(QString("the backup holds %1 bytes, the bare dump %2").arg(size).arg(bare_size)));
    }
    std::printf("dump of %.1f MiB, %d rounds, sides alternating\n", size / 1048576.0, rounds);
    bench::print_side("backup path:", ours);
    bench::print_side("bare mariadb-dump:", bare);
    bench::print_ratio("ratio backup / bare:", ours, bare, 1.5);
    status = 0;
  }();
  server->run("drop database if exists `" + p.database + "`");
  return status;
}
