// The reads of years of rows by index: the journal page's day (1,000 of its 100,000 entries) and
// a range of two days, and the members page's redemptions of one card (100 of 100,000), each as
// the user opens it, the list painted; against its floor, the bare indexed query of the listed
// columns into a flat minimal model in a bare view of the same size, painted over the skin the
// main window paints behind its pages (a page's list painted again paints the skin beneath it
// too: the pixels the user waits for). Each side runs in a process of its own (this program
// started again); the sides take turns in every round. Every timed listing of either side must
// list the rows the database holds for it, or the run fails.
// Prints the index each of the program's statements reads by (EXPLAIN). A private server is
// started unless BUFFETPOS_DB_PORT names one.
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
#include "core/shell/main_lists.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "side_process.h"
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

QString plan_text(db::Connection& c, const QString& sql, const db::Values& values) {
  const std::optional<QueryPlan> plan = query_plan(c, sql, values);
  return plan ? QString("key %1, type %2, rows %3").arg(plan->key, plan->type).arg(plan->rows) : QString("?");
}

QString yesterday_of(const QString& today) {
  return QDate::fromString(today, "yyyy-MM-dd").addDays(-1).toString("yyyy-MM-dd");
}

// The pages' process: the journal's day and two days, and one card's redemptions on the members
// page, each as the user opens it.
int pages_child() {
  bench::ProgramOnDatabase program(bench::ProgramOnDatabase::Parents);
  if (!program.connection()) return 1;
  const QString today = ledger_today();
  const QString yesterday = yesterday_of(today);
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  state().current_user_role = "超级管理员";
  register_program_hooks();
  MainWindow main;
  main.show();
  QApplication::processEvents();
  // Pages are built when first shown: both are built before their lists are taken.
  main.open_page(MainPage::Members);
  main.open_page(MainPage::Journal);
  main.open_page(MainPage::Floor);
  QTableView* journal = main.findChild<JournalPage*>()->list();
  const Ui::MembersPage* members = MembersPage::of(main)->form();
  const auto none = [] {};
  const bench::ListSide day{journal, [&] {
                              main.open_page(MainPage::Journal);
                              return true;
                            },
                            none};
  const bench::ListSide range{journal, [&] {
                                main.findChild<QLineEdit*>("日记账_开始编辑框")->setText(yesterday);
                                main.findChild<QLineEdit*>("日记账_结束编辑框")->setText(today);
                                main.findChild<QPushButton*>("日记账_查询按钮")->click();
                                return true;
                              },
                              none};
  // Opening the page reads its list again: the card is chosen once the page is on screen.
  const bench::ListSide card{members->会员_积分兑换记录列表,
                             [&] {
                               toolbar_button(members->会员_工具条, 5)->trigger();
                               return true;
                             },
                             none, [&] {
                               main.open_page(MainPage::Members);
                               QApplication::processEvents();
                               const QModelIndex first = members->会员超级列表框->model()->index(0, 0);
                               members->会员超级列表框->setCurrentIndex(first);
                               emit members->会员超级列表框->clicked(first);
                             }};
  return bench::serve_openings({{"day", day}, {"range", range}, {"card", card}});
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 2 && QString(argv[1]) == "child")
    return QString(argv[2]) == "pages" ? pages_child()
                                       : bench::serve_flat_lists(app.arguments().mid(3), bench::Backdrop::Skin);
  const int rows = argc > 1 ? std::max(kDays, QString(argv[1]).toInt()) : 100000;
  const int rounds = argc > 2 ? std::max(5, QString(argv[2]).toInt()) : 11;
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  const QString today = ledger_today();
  const QString yesterday = yesterday_of(today);
  if (!conn || !seed(*conn, rows, QDate::fromString(today, "yyyy-MM-dd"))) {
    std::fprintf(stderr, "set-up failed: %s\n", conn ? qPrintable(conn->last_error()) : "no connection");
    return 1;
  }
  init_field_name_arrays();  // the lists' columns, as the main window has them
  // What each listing must show: the rows the database holds for it.
  const auto count = [&](const QString& sql, const db::Values& values) {
    return first_value(*conn, sql, values).toInt();
  };
  const std::map<QString, int> expected = {
      {"day", count("select count(*) from 日记账 where 时间=?", {today})},
      {"range", count("select count(*) from 日记账 where 时间>=? and 时间<=?", {yesterday, today})},
      {"card", count("select count(*) from 兑换记录 where 卡号=?", {QString("100007")})}};

  bench::SideProcess pages({"pages"});
  const auto journal_size = pages.ready() ? pages.size("day") : std::nullopt;
  if (!journal_size) {
    std::fprintf(stderr, "the pages' process did not come up\n");
    return 1;
  }
  // The floors: the bare indexed query of the listed columns, the range in the page's order, each
  // view over the skin. The card's view takes the list's size once its first opening laid it out.
  const QString card_sql = "select id,卡号,姓名,消费积分,剩余积分,商品名称,兑换数量,详细时间 from 兑换记录 where 卡号=?";
  bench::SideProcess floors(
      QStringList{"floor"} +
      bench::flat_list_arguments(
          "day", conn->format("select id,摘要,收入,支出,操作员,详细时间 from 日记账 where 时间=?", {today}).value_or(""),
          state().journal_field_names, *journal_size) +
      bench::flat_list_arguments(
          "range",
          conn->format("select id,摘要,收入,支出,操作员,详细时间 from 日记账 where 时间>=? and 时间<=? order by 时间,id",
                       {yesterday, today})
              .value_or(""),
          state().journal_field_names, *journal_size) +
      bench::flat_list_arguments("card", conn->format(card_sql, {QString("100007")}).value_or(""),
                                 state().redemption_field_names, *journal_size));
  if (!floors.ready()) {
    std::fprintf(stderr, "the floors' process did not come up\n");
    return 1;
  }
  // Every listing's rows are checked.
  int wrong = 0, failed = 0;
  // A side's time is the child's own: its process, not the pipe, is timed.
  std::vector<std::vector<double>> ms(6);
  const auto timed = [&](bench::SideProcess& side, const QString& name, std::vector<double>& into) {
    const auto o = side.open(name);
    if (!o) return void(++failed);
    if (o->rows != expected.at(name)) ++wrong;
    into.push_back(o->ms);
  };
  // One untimed round first, as the pages were shown once before.
  timed(pages, "day", ms[0]), timed(floors, "day", ms[1]), timed(pages, "range", ms[2]), timed(floors, "range", ms[3]);
  for (auto& m : ms) m.clear();
  for (int r = 0; r < rounds; ++r) {
    timed(pages, "day", ms[0]);
    timed(floors, "day", ms[1]);
    timed(pages, "range", ms[2]);
    timed(floors, "range", ms[3]);
  }
  // The card's list is laid out by its first opening (before it, it has a new widget's size): the
  // floor's view takes the size it then has.
  timed(pages, "card", ms[4]);
  const auto card_size = pages.size("card");
  if (!card_size || !floors.resize("card", *card_size)) return 1;
  timed(floors, "card", ms[5]);
  ms[4].clear(), ms[5].clear();
  for (int r = 0; r < rounds; ++r) {
    timed(pages, "card", ms[4]);
    timed(floors, "card", ms[5]);
  }
  std::printf("%d journal entries over %d days, %d redemptions of %d cards; %d rounds, each side in a process of its "
              "own, sides alternating\n",
              rows, kDays, rows, std::max(1, rows / kRowsPerCard), rounds);
  std::printf("  journal day:   %s\n", qPrintable(plan_text(*conn, kJournalDayQuery, {today})));
  std::printf("  journal range: %s\n", qPrintable(plan_text(*conn, kJournalRangeQuery, {yesterday, today})));
  std::printf("  one card:      %s\n", qPrintable(plan_text(*conn, members::kCardRedemptionsQuery, {QString("100007")})));
  std::printf("journal page, today (%d rows)\n", expected.at("day"));
  bench::print_side("page opened, painted:", ms[0]);
  bench::print_side("bare indexed query + flat model, painted:", ms[1]);
  bench::print_ratio("ratio page / floor:", ms[0], ms[1], 1.5);
  std::printf("journal page, two days queried (%d rows)\n", expected.at("range"));
  bench::print_side("query clicked, painted:", ms[2]);
  bench::print_side("bare indexed query + flat model, painted:", ms[3]);
  bench::print_ratio("ratio page / floor:", ms[2], ms[3], 1.5);
  std::printf("members page, one card's redemptions (%d rows)\n", expected.at("card"));
  bench::print_side("button clicked, painted:", ms[4]);
  bench::print_side("bare indexed query + flat model, painted:", ms[5]);
  bench::print_ratio("ratio page / floor:", ms[4], ms[5], 1.5);
  // A side that failed, listed nothing, or not what the database holds timed other work.
  if (failed > 0 || wrong > 0 || expected.at("day") == 0 || expected.at("range") <= expected.at("day") ||
      expected.at("card") == 0) {
    std::fprintf(stderr, "%d listings failed and %d listed other rows than the database holds for them\n", failed,
                 wrong);
    return 1;
  }
  return 0;
}
