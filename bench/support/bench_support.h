#pragma once
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <QSize>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <cstddef>
#include <memory>
#include <vector>

class PrivateServer;
class TestDatabase;
class TempRunFolder;
class QTableView;
namespace db {
class Connection;
}

// What every benchmark shares: a server of its own unless BUFFETPOS_DB_PORT names one, medians,
// and the process's memory.
namespace bench {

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

// Median over the rounds of the milliseconds f takes.
template <typename F>
double median_ms(int rounds, F&& f);

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:").
long status_kib(const char* key);
inline double rss_mib() { return status_kib("VmRSS:") / 1024.0; }
// Bytes handed out by malloc and not yet freed.
std::size_t heap_in_use();
inline double heap_mib() { return heap_in_use() / 1048576.0; }

// The program as started on a fresh database of the run's server (loaded from the shipped
// schema): its state made, connected and upgraded as at start-up. Needs the server first.
class ProgramOnDatabase {
 public:
  ProgramOnDatabase();
  ~ProgramOnDatabase();
  db::Connection* connection() const;
  TestDatabase& database() { return *database_; }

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
  double heap_mib = 0;  // held by the rows after the last opening
  double rss_first = 0, rss_last = 0;
  void print(const char* name) const;
};

// Times `openings` openings of a list in one process: each runs open(), then paints the view
// and handles the events. The heap counts from before the first opening.
std::optional<OpeningFigures> time_openings(int openings, QTableView* view, const std::function<bool()>& open);
// The floor of a list: the bare query of the listed columns into a FlatModel, in a bare view of
// the given size, painted, `openings` times.
std::optional<OpeningFigures> time_flat_floor(db::Connection& conn, const QString& sql, const QStringList& columns,
                                              QSize size, int openings);

template <typename F>
double median_ms(int rounds, F&& f) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return median(t);
}

}  // namespace bench
