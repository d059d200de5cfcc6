// The main window after a login: created, shown and painted, against its floor, the bare form
// (Ui::MainWindow) set up, shown and painted plus the statements the window sends, replayed bare
// on a connection of their own. The statements are taken from the server's general log of one
// opening. A private server is started unless BUFFETPOS_DB_PORT names one.
//   build/bench/bench_main [rounds (21)]
#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <vector>

#include "backoffice/program_hooks.h"
#include "bench_support.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "test_db.h"
#include "ui_MainWindow.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(3, QString(argv[1]).toInt()) : 21;
  bench::ServerForRun server;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  if (!conn) return 1;
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  state().current_user_name = "收银员";
  state().current_user_role = "超级管理员";
  register_program_hooks();
  {
    MainWindow warm;  // the first opening of the process decodes and loads what stays for later ones
    warm.show();
    app.processEvents();
  }

  // The statements of one opening, from the server's log.
  TestDatabase& database = program.database();
  database.admin().run("set global log_output='TABLE'");
  database.admin().run("truncate table mysql.general_log");
  const QString thread = conn->query("select connection_id() as id")->first("id");
  database.admin().run("set global general_log=1");
  {
    MainWindow w;
    w.show();
    w.repaint();
    app.processEvents();
  }
  database.admin().run("set global general_log=0");
  const auto logged = database.admin().query_texts(
      "select argument from mysql.general_log where thread_id=? and command_type='Query' order by event_time",
      {thread.toLongLong()}, {"argument"});
  QStringList statements;
  for (const QStringList& row : logged.value_or(std::vector<QStringList>{}))
    if (!row.value(0).startsWith("select connection_id")) statements << row.value(0);
  auto bare = database.connect();
  if (!bare) return 1;

  const double window_ms = bench::median_ms(rounds, [&] {
    MainWindow w;
    w.show();
    w.repaint();
    app.processEvents();
  });
  const double form_ms = bench::median_ms(rounds, [&] {
    QMainWindow w;
    Ui::MainWindow form;
    form.setupUi(&w);
    w.show();
    w.repaint();
    app.processEvents();
  });
  const double queries_ms = bench::median_ms(rounds, [&] {
    for (const QString& s : statements) bare->query(s);
  });
  std::printf("main window after a login, median of %d rounds\n", rounds);
  std::printf("  created, shown and painted:            %8.2f ms\n", window_ms);
  std::printf("  bare form set up, shown and painted:   %8.2f ms\n", form_ms);
  std::printf("  its %3lld statements replayed bare:      %8.2f ms\n", static_cast<long long>(statements.size()),
              queries_ms);
  std::printf("  ratio window / (form + statements):      %.2f  (goal 2)\n", window_ms / (form_ms + queries_ms));
  return 0;
}
