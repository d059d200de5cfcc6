#pragma once
#include <QWidget>

#include <functional>
#include <memory>

class MainWindow;
class QTimer;
class ReceiptPrinter;
namespace Ui {
class LotteryPage;
}

// The prize-draw page (分组8 of the main window): the grid of prizes around the draw button,
// the turning wheel driven by 效果时钟, the draw counter and the prize ticket.
class LotteryPage : public QWidget {
  Q_OBJECT
 public:
  explicit LotteryPage(MainWindow& main);
  ~LotteryPage() override;

  // The page of the main window, null before it was created.
  static LotteryPage* of(MainWindow& main);

  // The page was opened: the grid afresh, the wheel's highlight back at the start, the counter.
  void on_page_opened();
  void load_lottery_icons();
  void on_lottery_icon_clicked(int item);
  void on_lottery_timer_tick();
  void on_lottery_ticket_print_clicked();

  QTimer* effect_timer() const { return timer_; }
  bool drawing() const;
  // The draw counter as the prize-draw settings file holds it.
  void show_counter();
  Ui::LotteryPage* form() const { return ui.get(); }

 private:
  void select_item(int item);
  std::unique_ptr<Ui::LotteryPage> ui;
  QTimer* timer_;
};

// Puts the prize-draw page into every main window made from now on (MainPage::Lottery in the page
// registry). Called once at start-up.
void register_lottery_page();

// The printer of the tickets: the program's receipt printer once the front desk put it here,
// else the system's default printer.
void set_lottery_printer_source(std::function<ReceiptPrinter&()> source);
