/*
 * Runs the prize-draw page: nine picture cells, one of them the draw button, a timer that moves a
 * highlight over them until it rests on the prize, and a printable ticket. A draw click checks
 * that a prize is possible, advances the counter file, picks the prize and starts the timer. Each
 * tick takes the next highlight and delay from step_lottery_wheel, and the stopping tick writes
 * the ticket and enables the draw cell again. Position, speed and prize live in the shared program
 * state.
 */
#include "core/shell/lottery_page.h"

#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QTimer>

#include "core/kit/caption_row.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/shell_state.h"
#include "core/state/lottery.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "core/state/sound_files.h"
#include "helpers.h"
#include "receipt_printer.h"
#include "sound_player.h"
#include "ui_LotteryPage.h"

namespace {

constexpr int kItems = 9;
constexpr int kFlashes = 25;

// A function-local static, so a source set at start-up exists whatever the order of static
// initialisation; it stays empty until set_lottery_printer_source fills it.
std::function<ReceiptPrinter&()>& printer_source() {
  static std::function<ReceiptPrinter&()> source;
  return source;
}

// Uses the installed source when one is set, else one QtReceiptPrinter made on first use and kept
// for the program's life.
ReceiptPrinter& ticket_printer() {
  if (printer_source()) return printer_source()();
  static QtReceiptPrinter system_printer;
  return system_printer;
}

}  // namespace

void set_lottery_printer_source(std::function<ReceiptPrinter&()> source) { printer_source() = std::move(source); }

LotteryPage::LotteryPage(MainWindow& main)
    : QWidget(main.page_group(MainPage::Lottery)), ui(std::make_unique<Ui::LotteryPage>()), timer_(new QTimer(this)) {
  ui->setupUi(this);
  // The page adds itself to the Lottery group's layout, which must already exist; its timer, a
  // descendant of 底框, is how on_main_closing finds and stops the wheel.
  main.page_group(MainPage::Lottery)->layout()->addWidget(this);
  timer_->setObjectName("效果时钟");
  timer_->setTimerType(Qt::PreciseTimer);
  connect(ui->抽奖图标列表框, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_lottery_icon_clicked(ui->抽奖图标列表框->row(item) + 1); });
  connect(timer_, &QTimer::timeout, this, &LotteryPage::on_lottery_timer_tick);
  connect(ui->中奖按钮, &QPushButton::clicked, this, &LotteryPage::on_lottery_ticket_print_clicked);
  place_in_caption_gap(ui->标签EX32, ui->抽奖次数标签);
  // The disclaimer's lines were broken for another font's width; the label wraps its sentences
  // at its own width, so only the breaks between sentences stay.
  static const QRegularExpression inner_break(QStringLiteral("([^。！\\n])\\n\\n(?=\\S)"));
  // Example: "A\n\nB" becomes "AB", while "A。\n\nB" keeps its blank line, and so does a break
  // followed by whitespace.
  ui->标签EX34->setText(ui->标签EX34->text().replace(inner_break, QStringLiteral("\\1")));
}

LotteryPage::~LotteryPage() = default;

LotteryPage* LotteryPage::of(MainWindow& main) { return main.findChild<LotteryPage*>(); }

bool LotteryPage::drawing() const { return timer_->isActive(); }

void LotteryPage::on_page_opened() {
  state().lottery_wheel_position = 1;
  load_lottery_icons();
  show_counter();
}

void LotteryPage::load_lottery_icons() {
  PictureGroup& pictures = *shell_state().main_image_list;
  QListWidget* grid = ui->抽奖图标列表框;
  grid->clear();
  for (int item = 1; item <= kItems; ++item) {
    // The shared picture list is not cleared here, so each opening appends nine entries; only the
    // index add_file returns is kept, in the cell's UserRole.
    const int picture =
        pictures.add_file(run_file("skin/cj/" + QString::number(lottery_picture_of_item(item)) + ".png"));
    auto* entry = new QListWidgetItem(QIcon(pictures.at(picture)), QString(), grid);
    entry->setData(Qt::UserRole, picture);
  }
  grid->update();
}

void LotteryPage::show_counter() { ui->抽奖次数标签->setText(read_draw_counter_text(run_file("skin/update.ini"))); }

void LotteryPage::select_item(int item) {
  QListWidget* grid = ui->抽奖图标列表框;
  if (QListWidgetItem* entry = grid->item(item - 1)) grid->setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
}

void LotteryPage::on_lottery_icon_clicked(int item) {
  // Reopening the page enables the draw button again while the wheel still turns.
  if (item != kLotteryDrawItem || drawing()) return;
  ProgramState& s = state();
  const LotterySettings settings = parse_lottery_settings(s.settings_row.抽奖);
  // The emptiness check below reads the counter plus one because advance_draw_counter is about to
  // raise it, so it tests the number the draw will use.
  const QString counter_file = run_file("skin/update.ini");
  // Nothing to win: say so before the counter moves or the wheel turns.
  if (lottery_candidates(settings, read_draw_counter(counter_file) + 1).isEmpty()) {
    show_message("抽奖设置中没有可以抽取的奖项，请在系统设置中修改抽奖设置！", MessageError, s.skin_picture);
    return;
  }
  const int counter = advance_draw_counter(counter_file);
  show_counter();
  const int prize = draw_lottery_prize(settings, counter, clock_seeded_picker());
  if (prize == 0) {  // the counter could not be written and the unchanged one names no prize
    show_message("抽奖设置中没有可以抽取的奖项，请在系统设置中修改抽奖设置！", MessageError, s.skin_picture);
    return;
  }
  s.lottery_prize = prize;
  s.lottery_speed = kLotteryStartSpeed;
  stop_sound();
  // The draw cell is disabled for the spin so a second click cannot restart it; the first tick
  // comes after 1 ms, later ones at the intervals the steps return.
  if (QListWidgetItem* button = ui->抽奖图标列表框->item(kLotteryDrawItem - 1))
    button->setFlags(button->flags() & ~Qt::ItemIsEnabled);
  timer_->start(1);
  play_sound_file("wav/抽奖中.wav");
}

void LotteryPage::on_lottery_timer_tick() {
  ProgramState& s = state();
  const LotteryStep step = step_lottery_wheel(s.lottery_speed, s.lottery_wheel_position, s.lottery_prize);
  select_item(step.highlight);
  if (!step.stopped) {
    timer_->setInterval(step.interval_ms);
    return;
  }
  timer_->stop();
  stop_sound();
  ui->奖项票据编辑框->setPlainText(lottery_ticket_text(s.lottery_prize, program_now()).replace("\r\n", "\n"));
  play_sound_file("wav/中奖.wav");
  if (QListWidgetItem* button = ui->抽奖图标列表框->item(kLotteryDrawItem - 1))
    button->setFlags(button->flags() | Qt::ItemIsEnabled);
  QListWidget* grid = ui->抽奖图标列表框;
  // Clearing and reselecting the final cell, with a repaint after each, makes it blink kFlashes
  // times before the handler returns.
  for (int n = 0; n < kFlashes; ++n) {
    grid->clearSelection();
    grid->repaint();
    select_item(step.highlight);
    grid->repaint();
  }
}

void LotteryPage::on_lottery_ticket_print_clicked() {
  // Prints whatever the box holds now, so edits made after the draw are printed too; a failure
  // shows the printer's error text.
  const PrintResult printed = ticket_printer().print_text(ui->奖项票据编辑框->toPlainText(), 1);
  if (!printed.ok) show_message(printed.error, MessageError, state().skin_picture);
}

void register_lottery_page() {
  register_main_page(MainPage::Lottery, {[](MainWindow& main) { new LotteryPage(main); },
                                         [](MainWindow& main) {
                                           // load finds the page that create built; if there is
                                           // none yet it does nothing.
                                           if (LotteryPage* page = LotteryPage::of(main)) page->on_page_opened();
                                         }});
}
