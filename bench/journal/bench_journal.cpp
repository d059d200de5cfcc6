// The reads of years of rows by index: the journal page's day (1,000 of its 100,000 entries) and
// a range of two days, and the members page's redemptions of one card (100 of 100,000), each as
// the user opens it, the list painted; against its floor, the bare indexed query of the listed
// columns into a flat minimal model in a bare view of the same size, painted. The sides take
// turns in every round. Prints the index each of the program's statements reads by (EXPLAIN).
// A private server is started unless BUFFETPOS_DB_PORT names one.
//   build/bench/bench_journal [rows=100000] [rounds=11]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "backoffice/ledger/journal_page.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/members/members_page.h"
#include "app/program_hooks.h"
#include "backoffice/stores/journal_entry.h"
#include "backoffice/stores/points_exchange_store.h"
#include "bench_support.h"
#include "core/kit/list_view.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "test_helpers.h"
#include "ui_MembersPage.h"

namespace {

constexpr int kDays = 100;            // the journal's rows are spread over this many days up to today
constexpr int kRowsPerCard = 100;     // redemptions of each card
constexpr int kRowsPerInsert = 1000;

bool seed(db::Connection& c, int rows, const QDate& today) {
  for (int from = 0; from < rows; from += kRowsPerInsert) {
    QStringList journal, redemptions;
    for (int i = from; i < std::min(rows, from + kRowsPerInsert); ++i) {
      const QString day = today.addDays(-(i % kDays)).toString("yyyy-MM-dd");
      journal << QString("('买菜%1','','12.50','收银员','%2','%2 10:00:00')").arg(i).arg(day);
      redemptions << QString("('%1','会员%1','10','90','毛巾','1','%2','%2 10:00:00')")
                         .arg(100000 + i % std::max(1, rows / kRowsPerCard))
                         .arg(day);
    }
    if (!c.run("insert into 日记账 (摘要,收入,支出,操作员,时间,详细时间) values " + journal.join(',')) ||
        !c.run("insert into 兑换记录 (卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,时间,详细时间) values " +
               redemptions.join(',')))
      return false;
  }
  return c.run("insert into 会员 set 卡号='100007', 姓名='会员100007', 消费积分=90, 注册时间='2014-01-01'") &&
         c.run("analyze table 日记账, 兑换记录");
}

// The event loop's passes after an opening: a view whose rows were reset lays them out on a
// zero timer, which fires at the next pass, and paints what that changed at the pass after. Each
// side finishes its own work here, so that none of it is left for the other side's timing.
void finish_painting() {
  for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

QString plan_text(db::Connection& c, const QString& sql, const db::Values& values) {
  const std::optional<QueryPlan> plan = query_plan(c, sql, values);
  return plan ? QString("key %1, type %2, rows %3").arg(plan->key, plan->type).arg(plan->rows) : QString("?");
}

// A floor: the bare query, its values bound, into a flat model in a bare view of the list's size.
struct Floor {
  Floor(db::Connection& c, const QString& sql, const db::Values& values, const QStringList& columns, QSize size)
      : list(c, c.format(sql, values).value_or(QString()), columns, size), side(list.side()) {}
  void open() {
    if (!side.open()) failed = true;
    side.view->repaint();
    finish_painting();
  }
  bench::FlatList list;
  bench::ListSide side;
  bool failed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rows = argc > 1 ? std::max(kDays, QString(argv[1]).toInt()) : 100000;
  const int rounds = argc > 2 ? std::max(5, QString(argv[2]).toInt()) : 11;
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  const QString today = ledger_today();
  const QString yesterday = QDate::fromString(today, "yyyy-MM-dd").addDays(-1).toString("yyyy-MM-dd");
  if (!conn || !seed(*conn, rows, QDate::fromString(today, "yyyy-MM-dd"))) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  state().current_user_role = "超级管理员";
  register_program_hooks();
  MainWindow main;
  main.show();
  app.processEvents();
  // Pages are built when first shown: both are built before their lists are taken.
  main.open_page(MainPage::Members);
  main.open_page(MainPage::Journal);
  main.open_page(MainPage::Floor);

  // The program's side: the pages as the user opens them.
  QTableView* journal = main.findChild<JournalPage*>()->list();
  const auto journal_day = [&] {
    main.open_page(MainPage::Journal);
    journal->repaint();
    finish_painting();
  };
  const auto journal_range = [&] {
    main.findChild<QLineEdit*>("日记账_开始编辑框")->setText(yesterday);
    main.findChild<QLineEdit*>("日记账_结束编辑框")->setText(today);
    main.findChild<QPushButton*>("日记账_查询按钮")->click();
    journal->repaint();
    finish_painting();
  };
  const Ui::MembersPage* members_form = MembersPage::of(main)->form();
  const struct {
    QToolBar* toolbar;
    QTableView* member_list;
    QTableView* redemption_list;
  } members{members_form->会员_工具条, members_form->会员超级列表框, members_form->会员_积分兑换记录列表};
  // Opening the page reads its list again: the card is chosen once the page is on screen.
  const auto choose_card = [&] {
    main.open_page(MainPage::Members);
    app.processEvents();
    const QModelIndex first = members.member_list->model()->index(0, 0);
    members.member_list->setCurrentIndex(first);
    emit members.member_list->clicked(first);
  };
  const auto card = [&] {
    toolbar_button(members.toolbar, 5)->trigger();
    members.redemption_list->repaint();
    finish_painting();
  };
  journal_day();
  const int day_rows = list_row_count(journal);
  journal_range();
  const int range_rows = list_row_count(journal);

  // The floors: the bare indexed query of the listed columns, the range in the page's order.
  const QStringList journal_columns = state().journal_field_names;
  Floor bare_day(*conn, "select id,摘要,收入,支出,操作员,详细时间 from 日记账 where 时间=?", {today}, journal_columns,
                 journal->size());
  Floor bare_range(*conn,
                   "select id,摘要,收入,支出,操作员,详细时间 from 日记账 where 时间>=? and 时间<=? order by 时间,id",
                   {yesterday, today}, journal_columns, journal->size());
  bare_day.open(), bare_range.open();

  auto ms = bench::alternate_ms(rounds, {journal_day, [&] { bare_day.open(); }, journal_range,
                                         [&] { bare_range.open(); }});
  // The members page on screen for its pair, or its list would be filled and never painted.
  choose_card();
  card();
  const int card_rows = list_row_count(members.redemption_list);
  // The floor's view takes the list's size once the list is laid out on screen: before, the
  // hidden list still has a widget's initial size.
  Floor bare_card(*conn, "select id,卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,详细时间 from 兑换记录 where 卡号=?",
                  {QString("100007")}, state().redemption_field_names, members.redemption_list->size());
  bare_card.open();
  for (auto& side : bench::alternate_ms(rounds, {card, [&] { bare_card.open(); }})) ms.push_back(std::move(side));
  std::printf("%d journal entries over %d days, %d redemptions of %d cards; %d rounds, sides alternating\n", rows,
              kDays, rows, std::max(1, rows / kRowsPerCard), rounds);
  std::printf("  journal day:   %s\n", qPrintable(plan_text(*conn, kJournalDayQuery, {today})));
  std::printf("  journal range: %s\n", qPrintable(plan_text(*conn, kJournalRangeQuery, {yesterday, today})));
  std::printf("  one card:      %s\n", qPrintable(plan_text(*conn, members::kCardRedemptionsQuery, {QString("100007")})));
  std::printf("journal page, today (%d rows; floor %d)\n", day_rows, bare_day.list.rows());
  bench::print_side("page opened, painted:", ms[0]);
  bench::print_side("bare indexed query + flat model, painted:", ms[1]);
  bench::print_ratio("ratio page / floor:", ms[0], ms[1], 1.5);
  std::printf("journal page, two days queried (%d rows; floor %d)\n", range_rows, bare_range.list.rows());
  bench::print_side("query clicked, painted:", ms[2]);
  bench::print_side("bare indexed query + flat model, painted:", ms[3]);
  bench::print_ratio("ratio page / floor:", ms[2], ms[3], 1.5);
  std::printf("members page, one card's redemptions (%d rows; floor %d)\n", card_rows, bare_card.list.rows());
  bench::print_side("button clicked, painted:", ms[4]);
  bench::print_side("bare indexed query + flat model, painted:", ms[5]);
  bench::print_ratio("ratio page / floor:", ms[4], ms[5], 1.5);
  // A side that listed nothing, or not what the other listed, timed other work.
  const bool listed = day_rows > 0 && range_rows > day_rows && card_rows > 0 && day_rows == bare_day.list.rows() &&
                      range_rows == bare_range.list.rows() && card_rows == bare_card.list.rows();
  if (bare_day.failed || bare_range.failed || bare_card.failed || !listed) {
    std::fprintf(stderr, "the page and its floor did not list the same rows\n");
    return 1;
  }
  return 0;
}
