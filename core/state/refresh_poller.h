#pragma once
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/database/db.h"
#include "core/state/settings_record.h"

// What one poll of the change counter found.
struct PollReport {
  std::uint64_t ticket = 0;  // the last request it answers
  // The counter's text (empty when there is no row); nullopt when the server did not answer.
  std::optional<QString> marker;
  // After the poll's own connection was lost and opened again (schema upgraded): a connection
  // for the program to take in place of its own. The marker is then empty.
  std::unique_ptr<db::Connection> fresh;
  // The settings row, read when asked for and after every recovery; nullopt when not read.
  std::optional<SettingsRecord> settings;
};

// Polls the change counter on a connection and a thread of its own, so that a stalled or
// restarting server never holds the window thread. Reconnects (with the schema upgrade) when a
// poll fails, waiting longer between attempts while the server stays away. Reports are handed
// to the thread that made the poller, in order. Its thread ends with it.
class RefreshPoller : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kFirstRetry{1000};
  static constexpr std::chrono::milliseconds kLongestRetry{5000};
  // A poll unanswered this long means the server is not answering.
  static constexpr std::chrono::milliseconds kSlowAnswer{1000};

  // `params` runs on the poller's thread at each (re)connect; `report` on the window thread.
  RefreshPoller(std::function<db::ConnectParams()> params, std::function<void(PollReport&)> report,
                QObject* parent = nullptr);
  // Stops the poll (a read it waits in is cut short, nothing more is sent) and waits for its
  // thread, WorkerStop::kStopWait at most: after it, the thread touches nothing of the program's.
  ~RefreshPoller() override;

  // Asks for a poll and returns its ticket. Requests made while a poll runs are answered
  // together by one more poll after it.
  std::uint64_t request();
  // The same, with the settings row read in the poll and reported.
  std::uint64_t request_settings();
  // The highest ticket answered so far.
  std::uint64_t answered() const { return answered_; }
  // True while a poll has waited for the server longer than kSlowAnswer, or the last one found
  // no server. Safe on any thread.
  bool server_unwell() const;

  // Poll threads running in this process, for the checks that a program's end leaves none.
  static int threads_running();

  struct Shared;

 private:
  std::uint64_t ask(bool settings);
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::function<void(PollReport&)> report_;
  std::uint64_t answered_ = 0;
};
