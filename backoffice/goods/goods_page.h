#pragma once
#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <memory>

#include "backoffice/stores/goods_input.h"
#include "backoffice/stores/goods_store.h"
#include "core/database/db.h"
#include "core/shell/main_window.h"

class MainWindow;
class PictureChooser;
class QTableView;

namespace Ui {
class GoodsPage;
}

// The goods page: its toolbar, the goods form with its picture over the goods and goods-type
// lists, the toolbar's actions, the initials search, the type filter and the sorts. Lives
// in the page group 分组3.
class GoodsPage : public QWidget {
  Q_OBJECT
 public:
  explicit GoodsPage(MainWindow& main);
  ~GoodsPage() override;

  // The page of the main window, null before it was created.
  static GoodsPage* of(MainWindow& main);

  // Resets the form and refills the lists each time the page is shown.
  void load_goods_page();
  // The goods types and units of the two combo boxes, first entry selected.
  void load_goods_type_and_unit_lists();
  // Lists every goods item and counts them.
  void refresh_goods_list();
  // The goods categories of the side list.
  void fill_category_list();
  // Every list of the page from the database again, as the page showed it: the goods and the
  // category chosen, the type and unit chosen and the rest of the form stay.
  void refresh_goods_lists();

  void on_goods_toolbar_clicked(int position);
  void on_goods_name_changed();
  void on_goods_row_selected(int row);
  void on_goods_category_selected(int row);
  void on_goods_show_all_clicked();
  void on_goods_search_changed();
  void on_goods_search_entered();
  void on_goods_price_entered();
  void on_goods_sort_selected();

  Ui::GoodsPage* form() const { return ui.get(); }
  PictureChooser& picture_chooser() const { return *chooser_; }
  // The bytes the picture box holds: the chosen file's or the clicked goods' own, empty for none.
  const QByteArray& picture_bytes() const { return picture_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void insert_picture();
  void add_goods();
  void modify_goods();
  void delete_goods();
  goods::GoodsValues form_values() const;
  void focus_field(goods::FormField field);
  void empty_form();
  void show_picture_bytes(const QByteArray& bytes);
  void show_empty_goods_picture();
  void propose_code();
  std::int64_t selected_goods_id() const;
  int fill_goods_list(const goods::GoodsFilter& filter);
  void show_count(int count, bool filtered);
  QTableView* goods_list() const;

  MainWindow& main_;
  std::unique_ptr<Ui::GoodsPage> ui;
  std::unique_ptr<PictureChooser> chooser_;
  QByteArray picture_;
  QString shown_quantity_;  // the quantity the last row click put into the form
  // What the goods list shows now: the query's tail and values, and whether it is narrowed.
  goods::GoodsFilter shown_;
  bool shown_filtered_ = false;
};

// Puts the goods page into every main window made from now on (MainPage::Goods in the page registry)
// and its type and unit lists among the main window's loaders. Called once at start-up.
void register_goods_page();
