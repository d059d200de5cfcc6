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

#include "bench_support.h"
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

// The floor: the fewest parts a list of texts needs, one QString per cell in one vector.
class FlatModel : public QAbstractTableModel {
 public:
  explicit FlatModel(int columns) : columns_(columns) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(cells_.size() / static_cast<size_t>(columns_));
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& i, int role) const override {
    if (role != Qt::DisplayRole) return {};
    return cells_[static_cast<size_t>(i.row()) * static_cast<size_t>(columns_) + static_cast<size_t>(i.column())];
  }
  void fill(std::vector<QStringList> rows) {
    beginResetModel();
    cells_.clear();
    cells_.shrink_to_fit();
    cells_.reserve(rows.size() * static_cast<size_t>(columns_));
    for (QStringList& row : rows)
      for (int c = 0; c < columns_; ++c) cells_.push_back(c < row.size() ? std::move(row[c]) : QString());
    endResetModel();
  }

 private:
  int columns_;
  std::vector<QString> cells_;
};

double ms_since(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Side {
  std::vector<double> ms;
  double heap_mib = 0;
  double rss_first = 0, rss_last = 0;
  void print(const char* name) const {
    std::printf("%-28s first %8.1f ms  median %8.1f ms  last %8.1f ms  rows' heap %7.1f MiB  resident %.1f -> %.1f MiB\n",
                name, ms.front(), bench::median(ms), ms.back(), heap_mib, rss_first, rss_last);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int count = argc > 1 ? QString(argv[1]).toInt() : 20000;
  const int picture_kib = argc > 2 ? QString(argv[2]).toInt() : 30;
  const int listings = argc > 3 ? std::max(1, QString(argv[3]).toInt()) : 10;
  bench::ServerForRun server;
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
  app.processEvents();
  GoodsPage* page = GoodsPage::of(*main);
  QTableView* list = main->form()->商品_列表框;
  const QStringList columns = state().goods_field_names.mid(0, 13);

  Side product;
  list_set_rows(list, {});
  malloc_trim(0);
  const double heap_before = bench::heap_mib();
  QElapsedTimer t;
  for (int i = 0; i < listings; ++i) {
    t.restart();
    page->on_goods_show_all_clicked();
    list->repaint();
    app.processEvents();
    product.ms.push_back(ms_since(t));
    (i == 0 ? product.rss_first : product.rss_last) = bench::rss_mib();
  }
  product.heap_mib = bench::heap_mib() - heap_before;
  const int page_rows = list_row_count(list);
  list_set_rows(list, {});
  app.processEvents();
  malloc_trim(0);

  Side floor;
  const QString bare_sql = "select id,名称,价格,数量,拼音,单位,提供商姓名,提供商电话,商品类型,库存报警,积分,状态,商品编码 from 商品";
  {
    QTableView bare;
    bare.resize(list->size());
    FlatModel model(static_cast<int>(columns.size()));
    bare.setModel(&model);
    bare.show();
    app.processEvents();
    const double before = bench::heap_mib();
    for (int i = 0; i < listings; ++i) {
      t.restart();
      auto rows = conn->query_texts(bare_sql, {}, columns);
      if (!rows) return 1;
      model.fill(std::move(*rows));
      bare.repaint();
      app.processEvents();
      floor.ms.push_back(ms_since(t));
      (i == 0 ? floor.rss_first : floor.rss_last) = bench::rss_mib();
    }
    floor.heap_mib = bench::heap_mib() - before;
  }
  // For comparison: the same list read with every column, pictures included.
  t.restart();
  const auto with_pictures = conn->query_texts("select * from 商品", {}, columns);
  const double with_pictures_ms = ms_since(t);

  std::printf("goods %d (%d listed), pictures %d KiB each, %d listings in one process\n", count, page_rows,
              picture_kib, listings);
  product.print("goods page, painted:");
  floor.print("bare query + flat model:");
  std::printf("ratio first listing page / floor   %6.2f\n", product.ms.front() / floor.ms.front());
  std::printf("ratio median listing page / floor  %6.2f\n", bench::median(product.ms) / bench::median(floor.ms));
  std::printf("ratio last / first listing (page)  %6.2f\n", product.ms.back() / product.ms.front());
  std::printf("ratio rows' heap page / floor      %6.2f\n", product.heap_mib / floor.heap_mib);
  std::printf("select * with pictures, once       %6.1f ms (%zu rows)\n", with_pictures_ms,
              with_pictures ? with_pictures->size() : 0);
  main->close();
  free_statics();
  return 0;
}
