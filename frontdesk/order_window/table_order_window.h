#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/db.h"
#include "frontdesk/stores/bill_math.h"
#include "frontdesk/stores/checkout_collect.h"
#include "frontdesk/stores/clear_table.h"
#include "frontdesk/stores/order_items.h"
#include "frontdesk/stores/order_store.h"
#include "frontdesk/stores/second_pay.h"
#include "frontdesk/stores/table_panel.h"

namespace Ui {
class TableOrderWindow;
}

// Reads the table into the floor's snapshot (front_desk_state().floor_panel) and makes it the
// selected table, as a click on its icon does. False (with a message) when it cannot be read.
bool select_floor_table(const QString& table_id);

// Opens the order window modally for the table of the floor's snapshot (a double-click on its
// icon). Returns the window's result; nothing opens when the open bill cannot be read. With a
// parent the window stays with it, hidden, and the next opening fills it anew.
int open_table_order_window(QWidget* parent = nullptr);

// The order window of one table: the party, the deposit, the goods and hot-pot bases ordered,
// the running bill, and the buttons that open, settle, clear, move, reserve or disable the table.
// It works on the floor's snapshot of the table taken when the table was clicked.
class TableOrderWindow : public QDialog {
  Q_OBJECT
 public:
  explicit TableOrderWindow(QWidget* parent = nullptr);
  ~TableOrderWindow() override;

  // False when the bill of an open table could not be read: then the window must not be used,
  // or an empty figure would overwrite the bill.
  bool ready() const { return ready_; }

  // Shows the table of the floor's snapshot as a window made now would: the form as it was set up,
  // then filled. The window must be hidden.
  void reopen();
  // The end of an opening: the serial this window reserved goes back, the window hides.
  void end_opening();

  void on_order_created();
  void load_open_bill();
  void load_potbase_list();
  void load_goods_categories();
  void fill_order_cart();
  void fill_second_consumption();
  // Shows the bill's lines as a write read them in its transaction: the cart and the pending lines.
  void show_bill_lines(const BillLines& lines);
  void show_cart_lines(const std::vector<QStringList>& lines);
  // Fills 商品列表框 from a goods query (rows of 商品); a failed query leaves it empty.
  void fill_order_goods(std::optional<std::vector<QStringList>> goods);
  // Recalculates the bill and writes what changed. Paying first on an open table it reads the
  // pending lines first, unless the click just showed them (`pending_shown`).
  void recalc_order(bool pending_shown = false);

  void on_order_elder_plus_clicked();
  void on_order_adult_plus_clicked();
  void on_order_child_plus_clicked();
  void on_order_elder_minus_clicked();
  void on_order_adult_minus_clicked();
  void on_order_child_minus_clicked();
  void on_order_deposit_toggled();
  void on_order_deposit_changed();
  void on_order_open_table_clicked();
  void on_order_reserve_clicked();
  void on_order_disable_clicked();
  void on_order_potbase_setup_clicked();  // the settings window on its hot-pot base page

  // Ordering: rows and columns count from 1.
  void on_order_category_cell_clicked(int row, int column);
  void on_order_pinyin_changed();
  void on_order_goods_cell_clicked(int row, int column);
  void on_order_goods_double_clicked(int row);
  void on_order_potbase_cell_clicked(int row, int column);
  void on_order_potbase_double_clicked(int row);
  void on_order_cart_cell_clicked(int row, int column);
  void on_order_cart_double_clicked(int row);

  // Leaving the window. The window closes itself where a path ends in closing it.
  void on_order_settle_clicked();
  void on_order_clear_table_clicked();
  void on_order_exit_clicked();
  void on_order_change_table_clicked();
  // The pay-first ending; false when the window has to stay open (a booking failed, the second
  // consumption was not paid, the order could not be cancelled).
  bool finish_pay_first_order();
  // The close box; false when the window stays open.
  bool on_order_closing();

  // The bill as the window shows it, for the windows opened from it.
  BillLabels bill_labels() const;
  CheckoutBill checkout_bill() const;
  // The second consumption as values: title, serial, 本次消费, the rows of 二次消费列表框 and the
  // amounts the bill recalculation kept for it.
  SecondPayOrder second_pay_order() const;
  // The bill for clearing: its labels, the cart as items, selected_table_id.
  ClearTableOrder clear_table_order() const;

  // "js": a pay-first window whose table was open when it was loaded.
  QString tag() const { return tag_; }
  void set_tag(const QString& tag) { tag_ = tag; }
  // The serial of the window's bill.
  QString serial() const;
  // The id of the goods category in row `row` (from 1) of 分类列表框, 0 when there is none.
  long long category_id(int row) const;
  // The help hints shown so far, in order.
  const QStringList& hints() const { return hints_; }

  Ui::TableOrderWindow* form() const { return ui.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void show_party_button_pictures();
  bool pay_first() const;
  bool table_open() const;
  bool keeps_stock() const;
  // Paying first on an open table: picks are also pending second-consumption lines.
  bool picks_are_second_consumption() const;
  void hint_after_change();
  // Books what this visit changed when paying first; false when the window has to stay open.
  bool book_this_visit(bool settle);
  // The shift's expense for goods given back (due is 本次消费 with its minus sign); told when it fails.
  bool book_refund(const QString& due);
  // Cancels an order that never reached an opened table; false (told) when it could not be.
  bool cancel_this_order();
  void hand_total_to_floor();
  // After a refund or a second consumption was booked: the window measures from here.
  void visit_booked();
  void set_up_lists();
  void apply_mode_and_state();
  void show_prices(const PriceTriple& prices, bool stored);
  void hint(const QString& text, int dx, int dy);
  void count_clicked(class QLineEdit* box, bool plus);
  std::vector<BillLine> cart_lines() const;
  BillRowTexts bill_row_texts() const;

  // What the window's code changes on the form's controls, as they were before the first filling.
  struct ControlLook {
    QPointer<QWidget> control;
    QString text;
    QString style;
    bool enabled, hidden, checked;
  };
  void remember_form_look();
  void restore_form_look();
  void release_reserved_serial();

  std::unique_ptr<Ui::TableOrderWindow> ui;
  std::vector<ControlLook> form_look_;
  // From here on, what one opening holds: reopen() sets each anew.
  TablePanel panel_;
  QString reserved_serial_;  // the new serial this window reserved, empty for none
  QString tag_;
  QStringList hints_;
  std::vector<long long> category_ids_;
  bool ready_ = true;
  QString typed_deposit_;       // the last deposit typed that was an amount
  bool table_changed_ = false;  // paying first, another terminal cleared or moved the table meanwhile
  // The bill's columns as stored, read at the opening and then as written: a change writes only
  // what differs. None while the table has no bill.
  std::optional<BillRowTexts> stored_bill_;
  bool settings_read_ = false;  // this opening's first read was answered
};
