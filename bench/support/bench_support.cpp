/*
 * Shared pieces of the benchmarks: choosing the offscreen platform, starting a private database
 * server unless a port is given, reading resident memory and heap use, timing sides in turns and
 * printing their medians and ratios, and a flat table model and list filled from one query.
 * ProgramOnDatabase points a temporary run folder at the local host, initialises the program's
 * statics and connects; its destructor frees the statics, so it must outlive every use of
 * connection(). A FlatList hands out a ListSide whose open and clear callbacks
 * time_openings_alternating drives, first in turns for time, then one side at a time for heap.
 */
#include "bench_support.h"

#include <QByteArrayList>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTableView>

#include <malloc.h>

#include <cstdio>

#include "core/state/program_connection.h"
#include "core/state/program_state.h"
#include "device_calls.h"
#include "ini_file.h"
#include "private_server.h"
#include "run_folder.h"
#include "skin_backdrop.h"
#include "test_db.h"

namespace bench {

// Acts only when no platform is chosen and neither an X nor a Wayland display is set; an explicit
// QT_QPA_PLATFORM always wins.
void fall_back_to_offscreen() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

ServerForRun::ServerForRun() {
  // Built outside the run folder, the benchmark finds the device module there.
  set_device_module_folder(BUFFETPOS_RUN_DIR);
  // A port already in the environment means an outside server: none is started, and the destructor
  // leaves the variable alone.
  if (!qEnvironmentVariableIsEmpty("BUFFETPOS_DB_PORT")) return;
  server_ = std::make_unique<PrivateServer>();
  // Published through the environment so connections opened afterwards reach the private server.
  qputenv("BUFFETPOS_DB_PORT", QByteArray::number(server_->port()));
  std::fprintf(stderr, "private server on port %u\n", server_->port());
}

ServerForRun::~ServerForRun() {
  // Removes only the variable this object set itself.
  if (server_) qunsetenv("BUFFETPOS_DB_PORT");
}

// Returns the first number after the key, e.g. "VmRSS:   12345 kB" with key "VmRSS:" gives 12345;
// 0 when the file cannot be read or the key is absent.
long status_kib(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
  return 0;
}

std::size_t heap_in_use() {
  // uordblks counts bytes in allocated chunks and hblkhd bytes in mmap'd blocks, so large
  // allocations are counted too.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

ProgramOnDatabase::ProgramOnDatabase(Database which)
    : database_(which == Fresh ? std::make_unique<TestDatabase>() : nullptr),
      run_folder_(std::make_unique<TempRunFolder>()) {
  // Written into the temporary run folder before the statics are initialised and the connection
  // opened and upgraded.
  write_ini_value("配置", "ip", "127.0.0.1", run_folder_->file("ip.ini"));
  init_statics();
  connect_and_upgrade_db();
}

ProgramOnDatabase::~ProgramOnDatabase() { free_statics(); }

db::Connection* ProgramOnDatabase::connection() const { return state().db_connection.get(); }

int FlatModel::rowCount(const QModelIndex& parent) const {
  // Rows are cells divided by columns, rounded down: 7 cells in 3 columns are 2 rows; a child
  // index has none.
  return parent.isValid() ? 0 : static_cast<int>(cells_.size() / static_cast<size_t>(columns_));
}

QVariant FlatModel::data(const QModelIndex& i, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Cells are stored row by row: row 2, column 1 of 3 columns is cell 7.
  return cells_[static_cast<size_t>(i.row()) * static_cast<size_t>(columns_) + static_cast<size_t>(i.column())];
}

void FlatModel::fill(std::vector<QStringList> rows) {
  beginResetModel();
  cells_.clear();
  // Asks to give the old buffer back, so a smaller fill can lower the heap figures.
  cells_.shrink_to_fit();
  cells_.reserve(rows.size() * static_cast<size_t>(columns_));
  for (QStringList& row : rows)
    for (int c = 0; c < columns_; ++c) cells_.push_back(c < row.size() ? std::move(row[c]) : QString());
  endResetModel();
}

double elapsed_ms(const std::function<void()>& f) {
  QElapsedTimer t;
  t.start();
  f();
  return t.nsecsElapsed() / 1e6;
}

std::vector<std::vector<double>> alternate_ms(int rounds, const std::vector<std::function<void()>>& sides,
                                              const std::function<void()>& untimed_after) {
  std::vector<std::vector<double>> ms(sides.size());
  for (int r = 0; r < rounds; ++r)
    for (size_t i = 0; i < sides.size(); ++i) {
      ms[i].push_back(elapsed_ms(sides[i]));
      if (untimed_after) untimed_after();
    }
  return ms;
}

std::string spread_text(const std::vector<double>& ms) {
  if (ms.empty()) return "no figures";
  const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
  char text[96];
  std::snprintf(text, sizeof text, "median %9.2f ms (%.2f-%.2f)", median(ms), *low, *high);
  return text;
}

void print_side(const char* name, const std::vector<double>& ms) {
  std::printf("  %-44s %s\n", name, spread_text(ms).c_str());
}

void print_ratio(const char* name, const std::vector<double>& program, const std::vector<double>& floor, double goal) {
  std::vector<double> rounds;
  for (size_t i = 0; i < std::min(program.size(), floor.size()); ++i)
    if (floor[i] > 0) rounds.push_back(program[i] / floor[i]);
  if (rounds.empty() || median(floor) <= 0) return;
  const auto [low, high] = std::minmax_element(rounds.begin(), rounds.end());
  // The headline is the ratio of the medians, not the median of the rounds' ratios.
  std::printf("  %-44s %.2f  (rounds %.2f-%.2f)", name, median(program) / median(floor), *low, *high);
  if (goal > 0) std::printf("  goal %.2f", goal);
  std::printf("\n");
}

void OpeningFigures::print(const char* name) const {
  std::printf("%-28s first %8.1f ms  median %8.1f ms  last %8.1f ms  rows' heap %7.1f MiB  resident %.1f -> %.1f MiB\n",
              name, ms.front(), median(ms), ms.back(), heap_mib, rss_first, rss_last);
  std::printf("%-28s", "  each opening, ms:");
  for (const double m : ms) std::printf(" %.0f", m);
  std::printf("\n");
}

std::optional<std::vector<OpeningFigures>> time_openings_alternating(int openings, const std::vector<ListSide>& sides) {
  std::vector<OpeningFigures> figures(sides.size());
  malloc_trim(0);
  QElapsedTimer t;
  for (int i = 0; i < openings; ++i) {
    for (size_t s = 0; s < sides.size(); ++s) {
      t.restart();
      if (!sides[s].open()) return std::nullopt;
      // repaint() paints at once, so the time includes drawing the view.
      sides[s].view->repaint();
      QApplication::processEvents();
      figures[s].ms.push_back(t.nsecsElapsed() / 1e6);
      (i == 0 ? figures[s].rss_first : figures[s].rss_last) = rss_mib();
    }
  }
  for (const ListSide& side : sides) side.clear();
  QApplication::processEvents();
  // Each side is opened alone on a trimmed heap after all were cleared; its heap growth is its
  // rows' cost, and clearing again gives the next side the same base.
  for (size_t s = 0; s < sides.size(); ++s) {
    malloc_trim(0);
    const double before = heap_mib();
    if (!sides[s].open()) return std::nullopt;
    figures[s].heap_mib = heap_mib() - before;
    sides[s].clear();
    QApplication::processEvents();
  }
  return figures;
}

// Shows and paints a two-row, three-column table once, outside any timing.
void warm_list_painting() {
  QTableView view;
  FlatModel model(3);
  model.fill({{"1", "桌号", "12.50"}, {"2", "收银员", "8.00"}});
  view.setModel(&model);
  view.show();
  view.repaint();
  QApplication::processEvents();
}

namespace {
// A frame, and the skin stretched over it, given the size of the view lying on it. (A window not
// yet shown does not tell its new size by its rect().)
void fit_frame(QWidget* frame, QSize size) {
  frame->resize(size);
  // Every direct child label, the skin, is stretched over the whole frame.
  for (QLabel* skin : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) skin->setGeometry(QRect({}, size));
}

// Keeps a frame the size of the view lying on it.
class FrameFollowsView : public QObject {
 public:
  FrameFollowsView(QWidget* frame, QTableView* view) : frame_(frame) { view->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize) fit_frame(frame_, static_cast<QWidget*>(watched)->size());
    // Returning false lets the view handle its own resize too.
    return false;
  }

 private:
  QWidget* frame_;
};
}  // namespace

FlatList::FlatList(db::Connection& conn, QString sql, QStringList columns, QSize size, Backdrop backdrop)
    : conn_(conn), sql_(std::move(sql)), columns_(std::move(columns)),
      model_(std::make_unique<FlatModel>(static_cast<int>(columns_.size()))), view_(std::make_unique<QTableView>()) {
  view_->setModel(model_.get());
  // With a skin, the view lies on a frame carrying it; the frame is shown, and the filter keeps it
  // the view's size.
  if (backdrop == Backdrop::Skin) {
    backdrop_ = std::make_unique<QWidget>();
    put_kept_skin(backdrop_.get());
    view_->setParent(backdrop_.get());
    view_->resize(size);
    fit_frame(backdrop_.get(), size);
    follower_ = std::make_unique<FrameFollowsView>(backdrop_.get(), view_.get());
    backdrop_->show();
  } else {
    view_->resize(size);
    view_->show();
  }
  QApplication::processEvents();
}

FlatList::~FlatList() = default;

ListSide FlatList::side() {
  return {view_.get(),
          [this] {
            // On failure the model keeps its rows and false is returned, which makes
            // time_openings_alternating give nullopt.
            auto rows = conn_.query_texts(sql_, {}, columns_);
            if (rows) model_->fill(std::move(*rows));
            else std::fprintf(stderr, "the floor's query failed: %s\n", qPrintable(conn_.last_error()));
            return rows.has_value();
          },
          [this] { model_->fill({}); }};
}

int FlatList::rows() const { return model_->rowCount(); }

}  // namespace bench
