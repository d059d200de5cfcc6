// The goods page listing every goods item, each with a picture, ten times in one process (the
// page's "all" button, the list painted), against its floor: the bare query of the listed
// columns into a flat minimal model (one text per cell) in a bare view, painted. Times of the
// first, median and last listing, the heap the rows hold and the resident memory on each side.
// A private server is started unless BUFFETPOS_DB_PORT names one.
//   build/bench/bench_goods [goods=20000] [picture kilobytes=30] [listings=10]
#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "backoffice/goods/goods_page.h"
#include "backoffice/stores/goods_store.h"
#include "bench_support.h"
#include "core/kit/list_view.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "run_folder.h"
#include "test_db.h"
#include "ui_GoodsPage.h"

namespace {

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

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? QString(argv[1]).toInt() : 20000;
  const int picture_kib = argc > 2 ? QString(argv[2]).toInt() : 30;
  const int listings = argc > 3 ? std::max(1, QString(argv[3]).toInt()) : 10;
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  if (!conn || !fill_goods(*conn, count, picture_kib)) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  register_goods_page();
  auto* main = new MainWindow;
  main->show();
  main->open_page(MainPage::Goods);
  app.processEvents();
  GoodsPage* page = GoodsPage::of(*main);
  QTableView* list = page->form()->商品_列表框;
  const QStringList columns = state().goods_field_names.mid(0, 13);

  list_set_rows(list, {});
  app.processEvents();
  const QString bare_sql = "select id,名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码 from 商品";
  bench::FlatList bare(*conn, bare_sql, columns, list->size());
  bench::warm_list_painting();
  const auto figures = bench::time_openings_alternating(
      listings, {{list,
                  [&] {
                    page->on_goods_show_all_clicked();
                    return list_row_count(list) == count;
                  },
                  [&] { list_set_rows(list, {}); }},
                 bare.side()});
  if (!figures) {
    std::fprintf(stderr, "a listing did not show the %d goods\n", count);
    return 1;
  }
  page->on_goods_show_all_clicked();
  const int page_rows = list_row_count(list);
  const bench::OpeningFigures *product = &(*figures)[0], *floor = &(*figures)[1];
  QElapsedTimer t;
  // For comparison: the same list read with every column, pictures included.
  t.restart();
  const auto with_pictures = conn->query_texts("select * from 商品", {}, columns);
  const double with_pictures_ms = ms_since(t);

  std::printf("goods %d (%d listed), pictures %d KiB each, %d listings in one process, sides alternating\n", count, page_rows,
              picture_kib, listings);
  product->print("goods page, painted:");
  floor->print("bare query + flat model:");
  std::printf("ratio first listing page / floor   %6.2f\n", product->ms.front() / floor->ms.front());
  std::printf("ratio median listing page / floor  %6.2f\n", bench::median(product->ms) / bench::median(floor->ms));
  std::printf("ratio last / first listing (page)  %6.2f\n", product->ms.back() / product->ms.front());
  std::printf("ratio rows' heap page / floor      %6.2f\n", product->heap_mib / floor->heap_mib);
  std::printf("select * with pictures, once       %6.1f ms (%zu rows)\n", with_pictures_ms,
              with_pictures ? with_pictures->size() : 0);
  main->close();
  return 0;
}
