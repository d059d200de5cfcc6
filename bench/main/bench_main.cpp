// The main window after a login, as the cashier waits for it: its first opening in a process,
// created, shown and painted (each window goes after its time is taken), against its floor, the
// bare form (Ui::MainWindow with every page's form in its group; also printed: with the floor's
// page form alone, as the window builds only that page at first) set up, shown and painted plus the statements the window sends, replayed bare on a connection of their own (taken
// from the server's general log of one opening). Each first opening runs in a process of its own
// (this program started again), the two kinds taking turns; before it, each process shows and
// paints a small window with a picture and a Chinese label over the chosen skin, decoded and kept
// on both sides, as the login window did. Then the later openings in this process, the sides
// alternating too. A private server is started unless BUFFETPOS_DB_PORT names one.
//   build/bench/bench_main [rounds (11)]
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>
#include <vector>

#include "app/program_hooks.h"
#include "bench_support.h"
#include "core/database/schema_upgrade.h"
#include "core/kit/skin_picture.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "test_db.h"
#include "ui_BillsPage.h"
#include "ui_FloorPage.h"
#include "ui_GoodsPage.h"
#include "ui_JournalPage.h"
#include "ui_LotteryPage.h"
#include "ui_MainWindow.h"
#include "ui_MembersPage.h"
#include "ui_ShiftPage.h"
#include "ui_TableAdminPage.h"

namespace {

void log_in_as_cashier() {
  state().user_permissions = QString("1|1|1|1|1|1|1|1|1|").split('|');
  state().current_user_name = "收银员";
  state().current_user_role = "超级管理员";
  register_program_hooks();
}

// The window shown last: it goes after its time is taken, as the cashier waits for the paint,
// not for a window's end.
std::unique_ptr<QWidget>& shown_window() {
  static std::unique_ptr<QWidget> shown;
  return shown;
}

void open_window() {
  auto* w = new MainWindow;
  shown_window().reset(w);
  w->show();
  w->repaint();
  QApplication::processEvents();
}

// A statement the floor could not run would make it cheaper than the window: counted, and the
// run then fails.
int g_failed_statements = 0;
void replay(db::Connection& bare, const QStringList& statements) {
  for (const QString& s : statements)
    if (!bare.query(s)) ++g_failed_statements;
}
bool floor_failed() {
  if (g_failed_statements == 0) return false;
  std::fprintf(stderr, "%d of the window's statements failed on the floor's side\n", g_failed_statements);
  return true;
}

// Each page's bare form set up in its group, as the window puts the pages' forms there.
template <typename Form>
void set_up_page_form(QWidget* group, Form& form) {
  auto* page = new QWidget(group);
  form.setupUi(page);
  if (!group->layout()) new QVBoxLayout(group);
  group->layout()->addWidget(page);
}

// The bare form: Ui::MainWindow with the floor's page form in its group, and with every other
// page's form in its group too when `every_page` (the one form the window was once made of).
void open_bare_form(db::Connection& bare, const QStringList& statements, bool every_page) {
  auto* w = new QMainWindow;
  shown_window().reset(w);
  Ui::MainWindow form;
  form.setupUi(w);
  Ui::FloorPage floor;
  set_up_page_form(form.分组1, floor);
  if (every_page) {
    Ui::MembersPage members;
    Ui::GoodsPage goods;
    Ui::TableAdminPage tables;
    Ui::ShiftPage shift;
    Ui::BillsPage bills;
    Ui::JournalPage journal;
    Ui::LotteryPage lottery;
    set_up_page_form(form.分组2, members);
    set_up_page_form(form.分组3, goods);
    set_up_page_form(form.分组4, tables);
    set_up_page_form(form.分组5, shift);
    set_up_page_form(form.分组6, bills);
    set_up_page_form(form.分组7, journal);
    set_up_page_form(form.分组8, lottery);
  }
  // The floor's page is the one shown after a login.
  for (QWidget* group : {form.分组2, form.分组3, form.分组4, form.分组5, form.分组6, form.分组7, form.分组8}) group->hide();
  replay(bare, statements);
  w->show();
  w->repaint();
  QApplication::processEvents();
}

// The chosen skin's picture (the bytes the login window decodes), from the build's run folder.
QByteArray chosen_skin_bytes() {
  const QString folder = BUFFETPOS_RUN_DIR;
  const QString number = read_ini_value("皮肤", "皮肤", skin_ini_file(folder));
  QFile f(folder + "/skin/change_skin/" + QString::number(number.toInt()) + ".png");
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the process went through before the main window, the same work on both sides: the chosen
// skin decoded, kept and painted stretched over a window with a picture and a Chinese label. The
// program's side does it as the login window does (the main window then finds the skin decoded);
// the bare side decodes the same bytes itself and keeps its picture for the process's life.
void show_login_stand_in(bool program) {
  QWidget w;
  w.resize(440, 330);
  auto* layout = new QVBoxLayout(&w);
  if (program) {
    apply_chosen_skin(&w);
  } else {
    static QPixmap kept;
    if (!kept.loadFromData(chosen_skin_bytes(), "PNG")) {
      std::fprintf(stderr, "the chosen skin's picture is missing\n");
      std::exit(1);  // a stand-in without the skin would be less work than the program's
    }
    auto* skin = new QLabel(&w);
    skin->setPixmap(kept);
    skin->setScaledContents(true);
    skin->setGeometry(w.rect());
    skin->lower();
  }
  auto* picture = new QLabel;
  picture->setPixmap(QPixmap(BUFFETPOS_RUN_DIR "/skin/logo_skin/bj6.png"));
  layout->addWidget(picture);
  layout->addWidget(new QLabel("用户登录 收银系统"));
  w.show();
  w.repaint();
  QApplication::processEvents();
}

// One side's first opening in this process; prints its milliseconds.
int child(const QString& side, const QString& statements_file) {
  std::optional<double> ms;
  if (side == "window") {
    bench::ProgramOnDatabase program;
    if (!program.connection()) return 1;
    log_in_as_cashier();
    show_login_stand_in(true);
    ms = bench::elapsed_ms(open_window);
  } else {
    QFile f(statements_file);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QStringList statements = QString::fromUtf8(f.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    TestDatabase database;
    auto bare = database.connect();
    if (!bare) return 1;
    // The same database the window reads: upgraded as the program's start leaves it.
    if (!upgrade_schema(bare.get()).isEmpty()) return 1;
    show_login_stand_in(false);
    ms = bench::elapsed_ms([&] { open_bare_form(*bare, statements, side == "form"); });
    if (floor_failed()) return 1;
  }
  shown_window().reset();
  std::printf("%.3f\n", *ms);
  return 0;
}

std::optional<double> run_child(const QString& side, const QString& statements_file) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {"child", side, statements_file});
  p.waitForFinished(120000);
  bool ok = false;
  const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
  if (!ok) std::fprintf(stderr, "the %s process gave no figure: %s\n", qPrintable(side), p.readAllStandardError().constData());
  return ok ? std::optional<double>(ms) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bench::ServerForRun server;
  if (argc == 4 && QString(argv[1]) == "child") return child(argv[2], argv[3]);
  const int rounds = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 11;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  if (!conn) return 1;
  log_in_as_cashier();
  open_window();  // the process's own first opening, not timed here

  // The statements of one opening, from the server's log.
  TestDatabase& database = program.database();
  database.admin().run("set global log_output='TABLE'");
  database.admin().run("truncate table mysql.general_log");
  const QString thread = conn->query("select connection_id() as id")->first("id");
  database.admin().run("set global general_log=1");
  open_window();
  database.admin().run("set global general_log=0");
  const auto logged = database.admin().query_texts(
      "select argument from mysql.general_log where thread_id=? and command_type='Query' order by event_time",
      {thread.toLongLong()}, {"argument"});
  QStringList statements;
  for (const QStringList& row : logged.value_or(std::vector<QStringList>{}))
    if (!row.value(0).startsWith("select connection_id")) statements << row.value(0);
  if (statements.isEmpty()) {
    std::fprintf(stderr, "the server's log gave none of the window's statements\n");
    return 1;
  }
  QTemporaryFile statements_file;
  if (!statements_file.open()) return 1;
  statements_file.write(statements.join(QChar(0)).toUtf8());
  statements_file.flush();
  auto bare = database.connect();
  if (!bare) return 1;

  std::vector<double> first_window, first_form, first_floor_form;
  for (int r = 0; r < rounds; ++r) {
    const auto w = run_child("window", statements_file.fileName());
    const auto f = run_child("form", statements_file.fileName());
    const auto g = run_child("floor-form", statements_file.fileName());
    if (!w || !f || !g) return 1;
    first_window.push_back(*w), first_form.push_back(*f), first_floor_form.push_back(*g);
  }
  const auto later = bench::alternate_ms(rounds,
                                         {open_window, [&] { open_bare_form(*bare, statements, true); },
                                          [&] { open_bare_form(*bare, statements, false); },
                                          [&] { replay(*bare, statements); }},
                                         [] { shown_window().reset(); });
  if (floor_failed()) return 1;

  std::printf("main window after a login, %d rounds, sides alternating; %lld statements\n", rounds,
              static_cast<long long>(statements.size()));
  std::printf("first opening, each in a process of its own\n");
  bench::print_side("window created, shown and painted:", first_window);
  bench::print_side("bare form + its statements, painted:", first_form);
  bench::print_side("bare form, the floor's page form alone:", first_floor_form);
  bench::print_ratio("ratio window / bare form:", first_window, first_form, 1.5);
  bench::print_ratio("ratio window / bare form, floor's page alone:", first_window, first_floor_form);
  std::printf("later openings in one process\n");
  bench::print_side("window created, shown and painted:", later[0]);
  bench::print_side("bare form + its statements, painted:", later[1]);
  bench::print_side("bare form, the floor's page form alone:", later[2]);
  bench::print_side("of which the statements alone:", later[3]);
  bench::print_ratio("ratio window / bare form:", later[0], later[1]);
  bench::print_ratio("ratio window / bare form, floor's page alone:", later[0], later[2]);
  return 0;
}
