#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <QSize>

#include <algorithm>
#include <functional>
#include <optional>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class PrivateServer;
class TestDatabase;
class TempRunFolder;
class QTableView;
class QWidget;
namespace db {
class Connection;
}

// What every benchmark shares: a server of its own unless BUFFETPOS_DB_PORT names one, medians,
// and the process's memory.
namespace bench {

// Qt's offscreen platform when no display is named (and no platform chosen): a benchmark then
// runs on a machine without one. Call before the QApplication is made.
void fall_back_to_offscreen();

// Starts a private MariaDB server for the run when BUFFETPOS_DB_PORT is not set, and points
// BUFFETPOS_DB_PORT at it; the server stops when this goes. Throws when it cannot start.
class ServerForRun {
 public:
  ServerForRun();
  ~ServerForRun();
  ServerForRun(const ServerForRun&) = delete;
  ServerForRun& operator=(const ServerForRun&) = delete;
  bool own() const { return server_ != nullptr; }

 private:
  std::unique_ptr<PrivateServer> server_;
};

template <typename T>
T median(std::vector<T> v) {
  if (v.empty()) return T();
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long status_kib(const char* key);
inline double rss_mib() { return status_kib("VmRSS:") / 1024.0; }
// Bytes handed out by malloc and not yet freed.
std::size_t heap_in_use();
inline double heap_mib() { return heap_in_use() / 1048576.0; }

// The program as started on a fresh database of the run's server (loaded from the shipped
// schema): its state made, connected and upgraded as at start-up. Needs the server first.
// In a side's process of its own, the program starts on the database its parent made instead
// (named in BUFFETPOS_DB_NAME).
class ProgramOnDatabase {
 public:
  enum Database { Fresh, Parents };
  explicit ProgramOnDatabase(Database which = Fresh);
  ~ProgramOnDatabase();
  db::Connection* connection() const;
  TestDatabase& database() { return *database_; }  // a fresh one only

 private:
  std::unique_ptr<TestDatabase> database_;
  std::unique_ptr<TempRunFolder> run_folder_;
};

// The floor of a list's cost: the fewest parts a list of texts needs, one QString per cell in one
// vector, filled from the rows of a bare query.
class FlatModel : public QAbstractTableModel {
 public:
  explicit FlatModel(int columns) : columns_(columns) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns_; }
  QVariant data(const QModelIndex& index, int role) const override;
  void fill(std::vector<QStringList> rows);

 private:
  int columns_;
  std::vector<QString> cells_;
};

// The figures of one side of a list benchmark over its openings in one process.
struct OpeningFigures {
  std::vector<double> ms;
  double heap_mib = 0;  // what the rows of one opening hold
  double rss_first = 0, rss_last = 0;
  void print(const char* name) const;
};

// A list as a benchmark opens it: open() fills it (false when that failed) and the view is then
// painted; clear() empties it; before_first() (when given) puts it on screen once, untimed.
struct ListSide {
  QTableView* view;
  std::function<bool()> open;
  std::function<void()> clear;
  std::function<void()> before_first = {};
};
// Times `openings` openings of each side in one process, the sides taking turns (A B A B ...).
// The rows' heap of each side is taken afterwards, one side at a time: what its opening adds to
// the heap once both lists were cleared.
std::optional<std::vector<OpeningFigures>> time_openings_alternating(int openings, const std::vector<ListSide>& sides);
// Paints a small list in a view of its own, so that the first opening of neither side pays alone
// for what any first list painted in a process loads.
void warm_list_painting();

// A bare view of the given size over a FlatModel that the bare query refills: a list's floor.
// Over the skin, the view lies on a frame of its size that shows the kept skin (skin_backdrop.h)
// stretched behind it, as a page's list lies on the main window's skin: painting the view then
// paints the skin beneath it too.
enum class Backdrop { None, Skin };
class FlatList {
 public:
  FlatList(db::Connection& conn, QString sql, QStringList columns, QSize size, Backdrop backdrop = Backdrop::None);
  ~FlatList();
  ListSide side();
  int rows() const;

 private:
  db::Connection& conn_;
  QString sql_;
  QStringList columns_;
  std::unique_ptr<QWidget> backdrop_;  // goes after the view on it
  std::unique_ptr<FlatModel> model_;
  std::unique_ptr<QTableView> view_;
  std::unique_ptr<QObject> follower_;
};

// Milliseconds of each side over the rounds, the sides taking turns in every round (A B A B ...),
// so that a quiet or busy minute of a shared machine falls on all of them.
// `untimed_after` runs after each side, outside its time (what the user does not wait for, as a
// window's destruction).
std::vector<std::vector<double>> alternate_ms(int rounds, const std::vector<std::function<void()>>& sides,
                                              const std::function<void()>& untimed_after = {});
double elapsed_ms(const std::function<void()>& f);

// "median 12.30 ms (10.10-15.20)": the median and the range over the rounds.
std::string spread_text(const std::vector<double>& ms);
// One line: the side's name and its spread.
void print_side(const char* name, const std::vector<double>& ms);
// The ratio of the medians and the range of the rounds' own ratios (program / floor, round by round).
void print_ratio(const char* name, const std::vector<double>& program, const std::vector<double>& floor,
                 double goal = 0);

}  // namespace bench
