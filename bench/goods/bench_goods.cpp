// The goods page listing every goods item, each with a picture, ten times (the page's "all"
// button, the list painted), against its floor: the bare query of the listed columns into a flat
// minimal model (one text per cell) in a bare view, painted. Each side runs in a process of its
// own (this program started again), the two taking turns listing by listing. Times of the first,
// median and last listing, the heap the rows hold and the resident memory on each side. Every
// listing of either side must show every goods item, or the run fails. A private server is
// started unless BUFFETPOS_DB_PORT names one.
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
#include "core/shell/main_lists.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "run_folder.h"
#include "side_process.h"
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

// The page's process: the goods page on the main window, every goods item listed again and again.
int page_child() {
  bench::ProgramOnDatabase program(bench::ProgramOnDatabase::Parents);
  if (!program.connection()) return 1;
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  register_goods_page();
  auto* main = new MainWindow;
  main->show();
  main->open_page(MainPage::Goods);
  QApplication::processEvents();
  GoodsPage* page = GoodsPage::of(*main);
  QTableView* list = page->form()->商品_列表框;
  list_set_rows(list, {});
  QApplication::processEvents();
  const int status = bench::serve_openings({{"list",
                                             {list,
                                              [&] {
                                                page->on_goods_show_all_clicked();
                                                return true;
                                              },
                                              [&] { list_set_rows(list, {}); }}}});
  main->close();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2 && QString(argv[1]) == "child")
    return QString(argv[2]) == "page" ? page_child() : bench::serve_flat_lists(app.arguments().mid(3));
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
  init_field_name_arrays();  // the lists' columns, as the main window has them
  bench::SideProcess page({"page"});
  const auto size = page.ready() ? page.size() : std::nullopt;
  if (!size) {
    std::fprintf(stderr, "the page's process did not come up\n");
    return 1;
  }
  const QString bare_sql = "select id,名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码 from 商品";
  bench::SideProcess floor(QStringList{"floor"} + bench::flat_list_arguments("list", bare_sql, state().goods_field_names.mid(0, 13), *size));
  const auto figures = floor.ready() ? bench::time_child_openings(listings, {&page, &floor}) : std::nullopt;
  if (!figures) {
    std::fprintf(stderr, "a side's process failed\n");
    return 1;
  }
  const bench::OpeningFigures *product = &(*figures)[0].figures, *bare = &(*figures)[1].figures;
  QElapsedTimer t;
  // For comparison: the same list read with every column, pictures included.
  t.restart();
  const auto with_pictures = conn->query_texts("select * from 商品", {}, state().goods_field_names.mid(0, 13));
  const double with_pictures_ms = ms_since(t);

  std::printf("goods %d, pictures %d KiB each, %d listings, each side in a process of its own, sides alternating\n",
              count, picture_kib, listings);
  product->print("goods page, painted:");
  bare->print("bare query + flat model:");
  std::printf("ratio first listing page / floor   %6.2f  (goal 1.5)\n", product->ms.front() / bare->ms.front());
  std::printf("ratio median listing page / floor  %6.2f\n", bench::median(product->ms) / bench::median(bare->ms));
  std::printf("ratio last / first listing (page)  %6.2f\n", product->ms.back() / product->ms.front());
  std::printf("ratio rows' heap page / floor      %6.2f\n", product->heap_mib / bare->heap_mib);
  std::printf("resident memory at the peak        page %.1f MiB, floor %.1f MiB\n", (*figures)[0].peak_mib,
              (*figures)[1].peak_mib);
  std::printf("select * with pictures, once       %6.1f ms (%zu rows)\n", with_pictures_ms,
              with_pictures ? with_pictures->size() : 0);
  // A side that listed other rows than every goods item timed other work.
  int wrong = 0;
  for (const bench::ChildFigures& side : *figures)
    for (const int rows : side.rows)
      if (rows != count) ++wrong;
  if (wrong > 0) {
    std::fprintf(stderr, "%d listings did not show the %d goods\n", wrong, count);
    return 1;
  }
  return 0;
}
