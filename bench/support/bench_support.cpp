#include "bench_support.h"

#include <QByteArrayList>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTableView>

#include <malloc.h>

#include <cstdio>

#include "core/database/schema_upgrade.h"
#include "core/state/program_state.h"
#include "ini_file.h"
#include "private_server.h"
#include "run_folder.h"
#include "test_db.h"

namespace bench {

ServerForRun::ServerForRun() {
  // Built outside the run folder, the benchmark finds the device module there.
  if (qEnvironmentVariableIsEmpty("BUFFETPOS_TEST_DEVICES_DIR")) qputenv("BUFFETPOS_TEST_DEVICES_DIR", BUFFETPOS_RUN_DIR);
  if (!qEnvironmentVariableIsEmpty("BUFFETPOS_DB_PORT")) return;
  server_ = std::make_unique<PrivateServer>();
  qputenv("BUFFETPOS_DB_PORT", QByteArray::number(server_->port()));
  std::fprintf(stderr, "private server on port %u\n", server_->port());
}

ServerForRun::~ServerForRun() {
  if (server_) qunsetenv("BUFFETPOS_DB_PORT");
}

long status_kib(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
  return 0;
}

std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

ProgramOnDatabase::ProgramOnDatabase()
    : database_(std::make_unique<TestDatabase>()), run_folder_(std::make_unique<TempRunFolder>()) {
  write_ini_value("配置", "ip", "127.0.0.1", run_folder_->file("ip.ini"));
  init_statics();
  connect_and_upgrade_db();
}

ProgramOnDatabase::~ProgramOnDatabase() { free_statics(); }

db::Connection* ProgramOnDatabase::connection() const { return state().db_connection.get(); }

int FlatModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(cells_.size() / static_cast<size_t>(columns_));
}

QVariant FlatModel::data(const QModelIndex& i, int role) const {
  if (role != Qt::DisplayRole) return {};
  return cells_[static_cast<size_t>(i.row()) * static_cast<size_t>(columns_) + static_cast<size_t>(i.column())];
}

void FlatModel::fill(std::vector<QStringList> rows) {
  beginResetModel();
  cells_.clear();
  cells_.shrink_to_fit();
  cells_.reserve(rows.size() * static_cast<size_t>(columns_));
  for (QStringList& row : rows)
    for (int c = 0; c < columns_; ++c) cells_.push_back(c < row.size() ? std::move(row[c]) : QString());
  endResetModel();
}

void OpeningFigures::print(const char* name) const {
  std::printf("%-28s first %8.1f ms  median %8.1f ms  last %8.1f ms  rows' heap %7.1f MiB  resident %.1f -> %.1f MiB\n",
              name, ms.front(), median(ms), ms.back(), heap_mib, rss_first, rss_last);
}

std::optional<OpeningFigures> time_openings(int openings, QTableView* view, const std::function<bool()>& open) {
  OpeningFigures figures;
  malloc_trim(0);
  const double heap_before = heap_mib();
  QElapsedTimer t;
  for (int i = 0; i < openings; ++i) {
    t.restart();
    if (!open()) return std::nullopt;
    view->repaint();
    QApplication::processEvents();
    figures.ms.push_back(t.nsecsElapsed() / 1e6);
    (i == 0 ? figures.rss_first : figures.rss_last) = rss_mib();
  }
  figures.heap_mib = heap_mib() - heap_before;
  return figures;
}

std::optional<OpeningFigures> time_flat_floor(db::Connection& conn, const QString& sql, const QStringList& columns,
                                              QSize size, int openings) {
  QTableView bare;
  bare.resize(size);
  FlatModel model(static_cast<int>(columns.size()));
  bare.setModel(&model);
  bare.show();
  QApplication::processEvents();
  return time_openings(openings, &bare, [&] {
    auto rows = conn.query_texts(sql, {}, columns);
    if (rows) model.fill(std::move(*rows));
    return rows.has_value();
  });
}

}  // namespace bench
