// The goods page listing every goods item, each with a picture, against the bare query of the
// listed columns poured into a bare list model, on the same server in one run.
//   BUFFETPOS_DB_PORT=... build/bench/bench_goods [goods=20000] [picture kilobytes=30] [rounds=5]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/schema_upgrade.h"
#include "goods/goods_page.h"
#include "goods/goods_store.h"
#include "ini_file.h"
#include "kit/list_view.h"
#include "main_pages.h"
#include "main_window.h"
#include "program_state.h"
#include "run_folder.h"
#include "test_db.h"
#include "ui_MainWindow.h"

namespace {

long rss_kib() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

// One goods row with its picture, then copies made by the server until there are `count`.
bool fill_goods(db::Connection& c, int count, int picture_kib) {
  QByteArray picture(picture_kib * 1024, '\0');
  for (qsizetype i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>((i * 131) % 251);
  goods::GoodsValues v{"雪碧", "3.00", "50", "XB", "瓶", "供应商", "0571", "饮料", "10", "0", "0", "1"};
  if (goods::add_goods(c, v, picture).result != goods::AddResult::Added) return false;
  const QString columns = "名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码,图片";
  // Copied through a second table: a table read into itself goes through a temporary table.
  if (!c.run("create table 商品副本 like 商品")) return false;
  for (;;) {
    const int have = c.query("select count(*) as n from 商品")->first("n").toInt();
    if (have >= count) return c.run("drop table 商品副本");
    if (!c.run("delete from 商品副本") ||
        !c.run("insert into 商品副本 (" + columns + ") select " + columns + " from 商品 limit ?",
               {std::min(have, count - have)}) ||
        !c.run("insert into 商品 (" + columns + ") select " + columns + " from 商品副本"))
      return false;
  }
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? QString(argv[1]).toInt() : 20000;
  const int picture_kib = argc > 2 ? QString(argv[2]).toInt() : 30;
  const int rounds = argc > 3 ? QString(argv[3]).toInt() : 5;
  TestDatabase database;
  TempRunFolder run_folder;
  write_ini_value("配置", "ip", "127.0.0.1", run_folder.file("ip.ini"));
  init_statics();
  connect_and_upgrade_db();
  db::Connection* conn = state().db_connection.get();
  if (!conn || !fill_goods(*conn, count, picture_kib)) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  register_goods_page();
  auto* main = new MainWindow;
  main->show();
  main->on_main_toolbar_clicked(3);
  GoodsPage* page = GoodsPage::of(*main);
  const long rss_before = rss_kib();

  const QStringList columns = state().goods_field_names;
  const QString bare_sql = "select id,名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码 from 商品";
  std::vector<double> page_ms, bare_ms;
  int page_rows = 0;
  std::size_t bare_rows = 0;
  for (int round = 0; round < rounds; ++round) {
    QElapsedTimer t;
    t.start();
    page->on_goods_show_all_clicked();
    page_ms.push_back(double(t.nsecsElapsed()) / 1e6);
    page_rows = list_row_count(main->form()->商品_列表框);

    TextRowsModel model;
    model.set_headers(columns);
    t.restart();
    auto rows = conn->query_texts(bare_sql, {}, columns.mid(0, 13));
    if (!rows) return 1;
    bare_rows = rows->size();
    model.set_rows(std::move(*rows));
    bare_ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  app.processEvents();
  const long rss_after = rss_kib();
  // For comparison: the same list read with every column, pictures included.
  QElapsedTimer t;
  t.start();
  const auto with_pictures = conn->query_texts("select * from 商品", {}, columns);
  const double with_pictures_ms = double(t.nsecsElapsed()) / 1e6;
  std::printf("goods %d, pictures %d KiB each, %d rounds (medians)\n", count, picture_kib, rounds);
  std::printf("goods page list       %9.1f ms  (%d rows)\n", median(page_ms), page_rows);
  std::printf("bare query + model    %9.1f ms  (%zu rows)\n", median(bare_ms), bare_rows);
  std::printf("ratio page / bare     %9.2f\n", median(page_ms) / median(bare_ms));
  std::printf("select * with pictures %8.1f ms  (%zu rows, once)\n", with_pictures_ms,
              with_pictures ? with_pictures->size() : 0);
  std::printf("resident memory       %9ld KiB with the page shown, %ld KiB after the fills\n", rss_before, rss_after);
  main->close();
  free_statics();
  return 0;
}
