// The main window after a login, as the cashier waits for it: its first opening in a process,
// created and shown until it has painted the shop's 40 tables on the floor, against its floor:
// the same pixels painted the bare way, Ui::MainWindow with the floor's page form in its group,
// the skin stretched over the frame, the toolbar's pictures and titles, the logo, the area and
// mode buttons, and the 40 tables with their state pictures in a bare model, plus the statements
// the window sends, replayed bare on a connection of their own (taken from the server's general
// log of one opening; the floor's model is filled from the window's own read of the tables).
// Also printed: the bare form with the floor's page form alone, nothing painted on it.
// Each first opening runs in a process of its own (this program started again), the kinds taking
// turns; before it, each process shows and paints a small window with a picture and a Chinese
// label over the chosen skin, decoded and kept on both sides, as the login window did. Then the
// later openings in this process, the sides alternating too. The run fails when the window did not
// show every table or a replayed statement failed. A private server is started unless
// BUFFETPOS_DB_PORT names one.
//   build/bench/bench_main [rounds (11)]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "app/program_hooks.h"
#include "bench_support.h"
#include "skin_backdrop.h"
#include "core/database/schema_upgrade.h"
#include "core/kit/skin_picture.h"
#include "core/shell/main_window.h"
#include "core/state/program_state.h"
#include "frontdesk/floor/floor_page.h"
#include "frontdesk/floor/table_grid_model.h"
#include "helpers.h"
#include "test_db.h"
#include "ui_FloorPage.h"
#include "ui_MainWindow.h"

namespace {

constexpr int kTables = 40;
const char* const kStates[] = {"虚席以待", "使用中", "超时了", "预留中", "停用中"};

// The shop both sides open on: 40 tables of the first area in every state, none due to change
// state at the redraw (the open ones well inside the time limit, the overtime ones well past it),
// and the opening hint off, as a shop has it after its first day.
bool seed_shop(db::Connection& c) {
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < kTables; ++i) {
    const int state = i % 5;
    const bool open = state == 1 || state == 2;
    const QString time = open ? format_local_time(1, now.addSecs(state == 1 ? -600 : -5 * 3600)) : "100年1月1日";
    if (!c.run("insert into 桌台 (桌号,区位,状态,时间,流水) values (?,'一区',?,?,?)",
               {QString("%1号桌").arg(i + 1, 2, 10, QChar('0')), kStates[state], time,
                open ? QString("20261213%1").arg(i, 6, 10, QChar('0')) : QString()}))
      return false;
  }
  return c.run("update 设置 set 帮助提示='否' where id=1");
}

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

// Handles events until `done`, sleeping while none come; false after ten seconds.
bool wait_for(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  QTimer waker;
  waker.start(100);  // wakes the wait now and then, so that the time-out is seen
  while (!done()) {
    if (t.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// What a side showed that the other did not: counted, and the run then fails.
int g_faults = 0;
void fault(const QString& what) {
  if (++g_faults <= 5) std::fprintf(stderr, "%s\n", qPrintable(what));
}

// Tells when a floor view has painted every table: a view lays its items out after a short delay
// once its model is set or reset, and only a paint after that shows them.
class TablesPainted : public QObject {
 public:
  explicit TablesPainted(QListView* view) : view_(view) { view->viewport()->installEventFilter(this); }
  bool done() const { return painted_; }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted_) {
      const QAbstractItemModel* m = view_->model();
      painted_ = m && m->rowCount() == kTables && view_->visualRect(m->index(kTables - 1, 0)).isValid();
    }
    return false;
  }

 private:
  QListView* view_;
  bool painted_ = false;
};

// The names of the tables a floor view shows, in its order.
QStringList grid_texts(const QAbstractItemModel* model) {
  QStringList texts;
  for (int r = 0; model && r < model->rowCount(); ++r) texts << model->index(r, 0).data().toString();
  return texts;
}

void expect_every_table(const QAbstractItemModel* model, const char* side) {
  const QStringList shown = grid_texts(model);
  if (shown.size() != kTables || shown.front() != "01号桌" || shown.back() != QString("%1号桌").arg(kTables))
    fault(QString("%1 shows %2 of the %3 tables").arg(side).arg(shown.size()).arg(kTables));
}

// The window as after a login, until its floor has painted the tables.
void open_window() {
  auto* w = new MainWindow;
  shown_window().reset(w);
  FloorPage* page = FloorPage::of(*w);
  if (!page) return fault("the window has no floor page");
  const TablesPainted painted(page->form()->图标列表框EX1);
  w->show();
  if (!wait_for([&] { return painted.done(); })) fault("the window's floor never painted the tables");
}

void check_window_shows_tables() {
  auto* w = dynamic_cast<MainWindow*>(shown_window().get());
  FloorPage* page = w ? FloorPage::of(*w) : nullptr;
  expect_every_table(page ? page->grid() : nullptr, "the window");
}

// Each statement replayed bare; the rows of the one that read the floor's tables are handed on.
void replay(db::Connection& bare, const QStringList& statements,
            const std::function<void(const db::Result&)>& tables_read = {}) {
  for (const QString& s : statements) {
    const auto result = bare.query(s);
    if (!result) fault("a statement of the window failed on the floor's side: " + bare.last_error());
    else if (tables_read && result->columns.contains("桌号") && result->columns.contains("状态")) tables_read(*result);
  }
}

using bench::put_kept_skin;
using bench::run_file_path;

// A new bare main window, shown last: Ui::MainWindow with the floor's page form set up in its group.
QMainWindow* new_bare_window(Ui::MainWindow& form, Ui::FloorPage& floor) {
  auto* w = new QMainWindow;
  shown_window().reset(w);
  form.setupUi(w);
  auto* page = new QWidget(form.分组1);
  floor.setupUi(page);
  if (!form.分组1->layout()) new QVBoxLayout(form.分组1);
  form.分组1->layout()->addWidget(page);
  // The floor's page is the one shown after a login.
  for (QWidget* group : {form.分组2, form.分组3, form.分组4, form.分组5, form.分组6, form.分组7, form.分组8})
    group->hide();
  form.皮肤外形框->hide();
  return w;
}

void show_painted(QWidget* w) {
  w->show();
  w->repaint();
  QApplication::processEvents();
}

// The bare form with the floor's page form alone: nothing put on it.
void open_floor_form(db::Connection& bare, const QStringList& statements) {
  Ui::MainWindow form;
  Ui::FloorPage floor;
  QMainWindow* w = new_bare_window(form, floor);
  replay(bare, statements);
  show_painted(w);
}

// The bare floor of the window's first opening: the same pixels put on the bare form the plainest
// way, every picture loaded from its file, the tables read by the window's own statement.
void open_painted_floor(db::Connection& bare, const QStringList& statements) {
  Ui::MainWindow form;
  Ui::FloorPage floor;
  QMainWindow* w = new_bare_window(form, floor);
  put_kept_skin(form.窗口EX1);
  form.logo_画板->setPixmap(QPixmap(run_file_path("skin/logo_skin/logot.png")));
  form.logo_画板->setScaledContents(true);
  static const std::array<std::pair<const char*, const char*>, 8> kButtons = {{
      {"前    台", "qiantai"}, {"会员管理", "huiyuan"}, {"商品管理", "shangpin"}, {"桌号管理", "zhuohao"},
      {"交    班", "jiaoban"}, {"流水账单", "zhangdan"}, {"日记账", "xianjinzhang"}, {"现场抽奖", "shangpin"}}};
  for (const auto& [title, picture] : kButtons) {
    QAction* a = form.工具条EX1->addAction(QIcon(run_file_path(QString("skin/gonghutiao_skin/%1.png").arg(picture))),
                                           title);
    a->setCheckable(true);
    form.工具条EX1->widgetForAction(a)->setFixedWidth(80);
  }
  form.工具条EX1->actions().front()->setChecked(true);
  form.消费模式工具条_分类->addAction("F1 先结算模式")->setCheckable(true);
  form.消费模式工具条_分类->addAction("F2 后结算模式")->setCheckable(true);
  for (const char* area : {"一区", "二区", "三区"}) floor.区工具条_分类->addAction(area)->setCheckable(true);
  // The bill's items list beside the panel, with its captions: the first column hidden, the
  // others 80 wide.
  auto* items = new QStandardItemModel(0, 4, form.酒水详情超级列表框);
  items->setHorizontalHeaderLabels({"id", "商品名称", "价格", "数量"});
  form.酒水详情超级列表框->setModel(items);
  form.酒水详情超级列表框->horizontalHeader()->setMinimumSectionSize(0);
  form.酒水详情超级列表框->setColumnWidth(0, 0);
  for (int c = 1; c < 4; ++c) form.酒水详情超级列表框->setColumnWidth(c, 80);
  // The tables with their state's picture.
  std::array<QIcon, 5> pictures;
  for (int n = 1; n <= 5; ++n) pictures[n - 1] = QIcon(run_file_path(QString("skin/zhuohao_skin/%1.png").arg(n)));
  auto* model = new QStandardItemModel(floor.图标列表框EX1);
  replay(bare, statements, [&](const db::Result& tables) {
    for (const db::Row& row : tables.rows) {
      int picture = 0;
      for (int n = 0; n < 5; ++n)
        if (row["状态"] == kStates[n]) picture = n;
      auto* item = new QStandardItem(pictures[picture], row["桌号"]);
      item->setData(row["编号"].toLongLong(), Qt::UserRole);
      model->appendRow(item);
    }
  });
  floor.图标列表框EX1->setModel(model);
  const TablesPainted painted(floor.图标列表框EX1);
  w->show();
  if (!wait_for([&] { return painted.done(); })) fault("the floor never painted the tables");
}

void check_floor_shows_tables() {
  auto* list = shown_window() ? shown_window()->findChild<QListView*>("图标列表框EX1") : nullptr;
  expect_every_table(list ? list->model() : nullptr, "the floor");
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
    if (!bench::keep_chosen_skin()) {
      std::fprintf(stderr, "the chosen skin's picture is missing\n");
      std::exit(1);  // a stand-in without the skin would be less work than the program's
    }
    put_kept_skin(&w);
  }
  auto* picture = new QLabel;
  picture->setPixmap(QPixmap(run_file_path("skin/logo_skin/bj6.png")));
  layout->addWidget(picture);
  layout->addWidget(new QLabel("用户登录 收银系统"));
  show_painted(&w);
}

// One side's first opening in this process; prints its milliseconds.
int child(const QString& side, const QString& statements_file) {
  std::optional<double> ms;
  if (side == "window") {
    bench::ProgramOnDatabase program;
    if (!program.connection() || !seed_shop(*program.connection())) return 1;
    log_in_as_cashier();
    show_login_stand_in(true);
    ms = bench::elapsed_ms(open_window);
    check_window_shows_tables();
  } else {
    QFile f(statements_file);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QStringList statements = QString::fromUtf8(f.readAll()).split(QChar(0), Qt::SkipEmptyParts);
    TestDatabase database;
    auto bare = database.connect();
    if (!bare) return 1;
    // The same database the window reads: upgraded as the program's start leaves it.
    if (!upgrade_schema(bare.get()).isEmpty() || !seed_shop(*bare)) return 1;
    show_login_stand_in(false);
    if (side == "floor") {
      ms = bench::elapsed_ms([&] { open_painted_floor(*bare, statements); });
      check_floor_shows_tables();
    } else {
      ms = bench::elapsed_ms([&] { open_floor_form(*bare, statements); });
    }
  }
  shown_window().reset();
  if (g_faults > 0) return 1;
  std::printf("%.3f\n", *ms);
  return 0;
}

std::optional<double> run_child(const QString& side, const QString& statements_file) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {"child", side, statements_file});
  p.waitForFinished(120000);
  bool ok = false;
  const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
  if (!ok || p.exitCode() != 0)
    std::fprintf(stderr, "the %s process gave no figure: %s\n", qPrintable(side), p.readAllStandardError().constData());
  return ok && p.exitCode() == 0 ? std::optional<double>(ms) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The window shown last goes before the application does, however the run ends.
  const struct EndOfRun {
    ~EndOfRun() { shown_window().reset(); }
  } end_of_run;
  bench::ServerForRun server;
  if (argc == 4 && QString(argv[1]) == "child") return child(argv[2], argv[3]);
  const int rounds = argc > 1 ? std::max(5, QString(argv[1]).toInt()) : 11;
  bench::ProgramOnDatabase program;
  db::Connection* conn = program.connection();
  if (!conn || !seed_shop(*conn)) return 1;
  log_in_as_cashier();
  show_login_stand_in(false);  // the bare side's skin, kept for its later openings here
  open_window();  // the process's own first opening, not timed here

  // The statements of one opening, from the server's log.
  TestDatabase& database = program.database();
  database.admin().run("set global log_output='TABLE'");
  database.admin().run("truncate table mysql.general_log");
  const QString thread = conn->query("select connection_id() as id")->first("id");
  database.admin().run("set global general_log=1");
  open_window();
  database.admin().run("set global general_log=0");
  check_window_shows_tables();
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

  std::vector<double> first_window, first_floor, first_floor_form;
  for (int r = 0; r < rounds; ++r) {
    const auto w = run_child("window", statements_file.fileName());
    const auto f = run_child("floor", statements_file.fileName());
    const auto g = run_child("floor-form", statements_file.fileName());
    if (!w || !f || !g) return 1;
    first_window.push_back(*w), first_floor.push_back(*f), first_floor_form.push_back(*g);
  }
  const auto later = bench::alternate_ms(rounds,
                                         {[] {
                                            open_window();
                                            check_window_shows_tables();
                                          },
                                          [&] {
                                            open_painted_floor(*bare, statements);
                                            check_floor_shows_tables();
                                          },
                                          [&] { replay(*bare, statements); }},
                                         [] { shown_window().reset(); });

  std::printf("main window after a login, %d rounds, sides alternating; %lld statements, %d tables\n", rounds,
              static_cast<long long>(statements.size()), kTables);
  std::printf("first opening, each in a process of its own\n");
  bench::print_side("window, shown and painted with its tables:", first_window);
  bench::print_side("bare floor, the same painted:", first_floor);
  bench::print_side("bare form, the floor's page form alone:", first_floor_form);
  bench::print_ratio("ratio window / bare floor:", first_window, first_floor, 1.5);
  bench::print_ratio("ratio window / bare form, floor's page alone:", first_window, first_floor_form);
  std::printf("later openings in one process\n");
  bench::print_side("window, shown and painted with its tables:", later[0]);
  bench::print_side("bare floor, the same painted:", later[1]);
  bench::print_side("of which the statements alone:", later[2]);
  bench::print_ratio("ratio window / bare floor:", later[0], later[1]);
  if (g_faults > 0) {
    std::fprintf(stderr, "%d faults: a side did not show what the window shows\n", g_faults);
    return 1;
  }
  return 0;
}
