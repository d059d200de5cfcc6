/*
 * Runs each side of a list benchmark in a child process and talks to it over a line protocol on
 * the child's stdin and stdout. The parent's SideProcess writes one request line ("open NAME",
 * "heap NAME", "size NAME", "resize NAME W H", "peak", "end") and ask() waits for one reply line,
 * treating "fail", a dead child or a long silence as failure. In the child, serve_openings prints
 * "ready" first and then answers each request with exactly one line, so the parent must read that
 * greeting with ready() before anything else. serve_flat_lists builds the floor's lists from
 * flat_list_arguments' groups of four, and time_child_openings drives several children in turn.
 */
#include "side_process.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <malloc.h>

#include <cstdio>
#include <iostream>
#include <set>
#include <string>

#include "skin_backdrop.h"
#include "test_db.h"

namespace bench {

namespace {
// The longest ask() waits for one answer line; a child silent for longer counts as failed.
constexpr int kAnswerMs = 30 * 60 * 1000;  // a million rows take a while to seed and list

// A view whose rows were reset lays them out on a zero timer, which fires at the next pass, and
// paints what that changed at the pass after: the opening finishes its own work here.
void finish_painting(QTableView* view) {
  view->repaint();
  for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

// -1 marks a view without a model, apart from an empty list's 0.
int rows_of(QTableView* view) { return view->model() ? view->model()->rowCount() : -1; }
}  // namespace

SideProcess::SideProcess(const QStringList& arguments) {
  // The child's stderr goes straight to the parent's, so its stdout carries only answers.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // The child is this same executable; the leading "child" argument makes it serve instead of
  // benchmark.
  process_.start(QCoreApplication::applicationFilePath(), QStringList{"child"} + arguments);
}

SideProcess::~SideProcess() {
  // A child that already exited needs no goodbye.
  if (process_.state() == QProcess::NotRunning) return;
  // serve_openings returns on "end" or on end of input; a child still busy gets a minute before it
  // is killed.
  process_.write("end\n");
  process_.closeWriteChannel();
  if (!process_.waitForFinished(60000)) process_.kill();
}

std::optional<QStringList> SideProcess::ask(const QString& line) {
  // An empty line sends nothing and only reads, which is how ready() picks up the greeting the
  // child prints unasked.
  if (!line.isEmpty()) process_.write(line.toUtf8() + "\n");
  QElapsedTimer t;
  t.start();
  // Waits in one-second steps so that a dead child or the time limit is noticed even when no bytes
  // arrive.
  while (!process_.canReadLine()) {
    if (process_.state() == QProcess::NotRunning || t.elapsed() > kAnswerMs) return std::nullopt;
    process_.waitForReadyRead(1000);
  }
  // Answers are words split on spaces, e.g. "12.345 1000 85.2" after an opening.
  const QStringList answer = QString::fromUtf8(process_.readLine()).trimmed().split(' ');
  if (answer.value(0) == "fail") return std::nullopt;
  return answer;
}

bool SideProcess::ready() {
  const auto answer = ask({});
  return answer && answer->value(0) == "ready";
}

std::optional<ChildOpening> SideProcess::open(const QString& name) {
  const auto a = ask("open " + name);
  // An opening answers exactly three words: milliseconds, rows, resident MiB.
  if (!a || a->size() != 3) return std::nullopt;
  return ChildOpening{a->at(0).toDouble(), a->at(1).toInt(), a->at(2).toDouble()};
}

std::optional<double> SideProcess::heap_mib(const QString& name) {
  const auto a = ask("heap " + name);
  return a ? std::optional<double>(a->value(0).toDouble()) : std::nullopt;
}

std::optional<double> SideProcess::peak_mib() {
  const auto a = ask("peak");
  return a ? std::optional<double>(a->value(0).toDouble()) : std::nullopt;
}

std::optional<QSize> SideProcess::size(const QString& name) {
  const auto a = ask("size " + name);
  if (!a || a->size() != 2) return std::nullopt;
  return QSize(a->at(0).toInt(), a->at(1).toInt());
}

bool SideProcess::resize(const QString& name, QSize size) {
  // Only whether an answer came is kept; its "resized" word is not checked.
  return ask(QString("resize %1 %2 %3").arg(name).arg(size.width()).arg(size.height())).has_value();
}

int serve_openings(const std::map<QString, ListSide>& lists) {
  // Before "ready", so that no timed opening pays for the first list painted in this process.
  warm_list_painting();
  // Names whose before_first already ran; insert's second tells whether a request is the first for
  // that list.
  std::set<QString> on_screen;
  const auto answer = [](const QString& line) {
    // Flushed after every line: the parent waits for each one on a pipe.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  };
  answer("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    const QStringList request = QString::fromStdString(line).split(' ');
    const QString what = request.value(0);
    if (what == "end") return 0;
    if (what == "peak") {
      // VmHWM is the peak resident size in KiB, sent as MiB with one decimal.
      answer(QString::number(status_kib("VmHWM:") / 1024.0, 'f', 1));
      continue;
    }
    const auto list = lists.find(request.value(1));
    // An unknown or missing list name fails the request without touching any list.
    if (list == lists.end()) {
      answer("fail");
      continue;
    }
    const ListSide& side = list->second;
    // Any request on a list, not only "open", first shows it once, untimed, so "size" reports the
    // shown view.
    if (side.before_first && on_screen.insert(list->first).second) {
      side.before_first();
      QApplication::processEvents();
    }
    if (what == "size") {
      answer(QString("%1 %2").arg(side.view->width()).arg(side.view->height()));
    } else if (what == "resize") {
      side.view->resize(request.value(2).toInt(), request.value(3).toInt());
      QApplication::processEvents();
      answer("resized");
    } else if (what == "open") {
      QElapsedTimer t;
      t.start();
      // The clock covers the fill and the painting after it; resident memory is read once it
      // stopped.
      const bool opened = side.open();
      finish_painting(side.view);
      const double ms = t.nsecsElapsed() / 1e6;
      answer(opened ? QString("%1 %2 %3").arg(ms, 0, 'f', 3).arg(rows_of(side.view)).arg(rss_mib(), 0, 'f', 1)
                    : QString("fail"));
    } else if (what == "heap") {
      // Every list is emptied, not only this one, so the difference below counts only this
      // opening's rows.
      for (const auto& [name, other] : lists) other.clear();
      QApplication::processEvents();
      malloc_trim(0);
      const double before = heap_mib();
      const bool opened = side.open();
      // E.g. 40.00 MiB before and 52.50 after answers 12.50.
      const double held = heap_mib() - before;
      // Emptied again so that a later opening starts as the earlier ones did.
      side.clear();
      QApplication::processEvents();
      answer(opened ? QString::number(held, 'f', 2) : QString("fail"));
    } else {
      answer("fail");
    }
  }
  return 0;
}

QStringList flat_list_arguments(const QString& name, const QString& sql, const QStringList& columns, QSize size) {
  // Four arguments per list: name, SQL, the columns joined by the one character serve_flat_lists
  // splits them on again, and "WxH".
  return {name, sql, columns.join(QChar(0x1f)), QString("%1x%2").arg(size.width()).arg(size.height())};
}

int serve_flat_lists(const QStringList& arguments, Backdrop backdrop) {
  // The frames behind the views show kept_skin(), so it must decode before any FlatList is made.
  if (backdrop == Backdrop::Skin && !keep_chosen_skin()) {
    std::fprintf(stderr, "the chosen skin's picture is missing\n");
    return 1;  // a floor without the skin would paint less than the page
  }
  db::ConnectParams params = test_server_params();
  // The parent's database, so that both sides list the same rows.
  params.database = qEnvironmentVariable("BUFFETPOS_DB_NAME");
  auto conn = db::Connection::open(params);
  if (!conn) {
    std::fprintf(stderr, "the floor's process cannot reach the database\n");
    return 1;
  }
  std::vector<std::unique_ptr<FlatList>> lists;
  std::map<QString, ListSide> sides;
  // Takes arguments in groups of four and ignores a partial group at the end: eight arguments make
  // two lists.
  for (qsizetype i = 0; i + 3 < arguments.size(); i += 4) {
    const QStringList size = arguments[i + 3].split('x');
    lists.push_back(std::make_unique<FlatList>(*conn, arguments[i + 1], arguments[i + 2].split(QChar(0x1f)),
                                               QSize(size.value(0).toInt(), size.value(1).toInt()), backdrop));
    // The FlatLists stay owned by `lists` for the whole serving loop; the map only holds their
    // sides, keyed by name.
    sides.emplace(arguments[i], lists.back()->side());
  }
  // Each list opened and emptied once, untimed, as the page beside it was shown once before.
  for (const auto& [name, side] : sides) {
    side.open();
    finish_painting(side.view);
    side.clear();
  }
  QApplication::processEvents();
  return serve_openings(sides);
}

std::optional<std::vector<ChildFigures>> time_child_openings(int openings, std::vector<SideProcess*> sides,
                                                             const QString& name) {
  std::vector<ChildFigures> out(sides.size());
  // Openings outside, sides inside, so the sides alternate A B A B and a slow spell falls on all
  // of them.
  for (int i = 0; i < openings; ++i)
    for (size_t s = 0; s < sides.size(); ++s) {
      const auto o = sides[s]->open(name);
      if (!o) return std::nullopt;
      out[s].figures.ms.push_back(o->ms);
      out[s].rows.push_back(o->rows);
      (i == 0 ? out[s].figures.rss_first : out[s].figures.rss_last) = o->rss_mib;
    }
  // Heap and peak come after every timed opening, since "heap" empties all of a child's lists.
  for (size_t s = 0; s < sides.size(); ++s) {
    const auto heap = sides[s]->heap_mib(name);
    const auto peak = sides[s]->peak_mib();
    // One side's failure discards every side's figures.
    if (!heap || !peak) return std::nullopt;
    out[s].figures.heap_mib = *heap;
    out[s].peak_mib = *peak;
  }
  return out;
}

}  // namespace bench
