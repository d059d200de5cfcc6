#pragma once
#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

// When the daily report starts. The one-second timer asks on every tick; the report starts when
// the configured send time lies in (previous tick, this tick], so a late or skipped tick still
// sends, at most once per day and send time, never while a report is running and never late at
// start-up (the first tick must hit the second itself). Moving the send time later the same day
// gives a new send time, which sends again.
class MailReportSchedule {
 public:
  // Gaps longer than this (a suspended PC, a clock set forward) are not caught up.
  static constexpr int kMaxCatchUpSeconds = 60;

  bool due(const QString& mail_setting, const QDateTime& now, bool report_running);

 private:
  std::optional<QDateTime> previous_tick_;
  QSet<QString> started_;  // send moments already started, "yyyy-MM-ddTHH:mm:ss"
};
