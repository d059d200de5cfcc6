#pragma once
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include "bench_support.h"

// A benchmark's side in a process of its own: what one side's lists hold cannot slow the other's
// openings. The benchmark starts itself again as `PROGRAM child SIDE ...`; the child builds its
// lists and serves their openings one at a time, so that the sides still take turns opening by
// opening.
namespace bench {

// One opening as the child timed it: painted, its rows, the child's resident memory after it.
struct ChildOpening {
  double ms = 0;
  int rows = 0;
  double rss_mib = 0;
};

// The parent's end: the child started with `arguments` after "child" (the side's name first).
class SideProcess {
 public:
  explicit SideProcess(const QStringList& arguments);
  ~SideProcess();
  SideProcess(const SideProcess&) = delete;
  SideProcess& operator=(const SideProcess&) = delete;
  // False (with what the child said) when it did not come up.
  bool ready();
  // One opening of the child's list `name`; nullopt when it failed.
  std::optional<ChildOpening> open(const QString& name = "list");
  // What the rows of one opening of `name` hold on the child's heap, every list emptied first.
  std::optional<double> heap_mib(const QString& name = "list");
  // The child's resident memory at its peak.
  std::optional<double> peak_mib();
  // The size of the child's list `name` on screen (put there first when it was not yet).
  std::optional<QSize> size(const QString& name = "list");
  // Gives the child's list `name` this size.
  bool resize(const QString& name, QSize size);

 private:
  std::optional<QStringList> ask(const QString& line);
  QProcess process_;
};

// The child's end: tells the parent it is ready, then serves the parent's requests on its lists
// (each a ListSide, by name) until the parent ends it. Returns the process's exit status.
int serve_openings(const std::map<QString, ListSide>& lists);

// The floor of lists in a child: the arguments after "child floor" for a bare view named `name` of
// `size` over a flat model that the bare query `sql` (values bound) fills with `columns`.
QStringList flat_list_arguments(const QString& name, const QString& sql, const QStringList& columns, QSize size);
// The floor child's end: serves the flat lists its arguments (after "child floor") name, on a bare
// connection to the parent's database (named in BUFFETPOS_DB_NAME). Over the skin, the process
// first decodes the chosen skin and keeps it, and each view lies on it.
int serve_flat_lists(const QStringList& arguments, Backdrop backdrop = Backdrop::None);

// Every opening of a side in a process of its own, as time_openings_alternating gives them.
struct ChildFigures {
  OpeningFigures figures;
  std::vector<int> rows;  // listed at each opening
  double peak_mib = 0;
};
// Takes `openings` openings of each side's list `name`, the sides taking turns, then their rows'
// heap and peaks; nullopt when a side failed.
std::optional<std::vector<ChildFigures>> time_child_openings(int openings, std::vector<SideProcess*> sides,
                                                             const QString& name = "list");

}  // namespace bench
