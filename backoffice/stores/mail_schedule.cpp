/*
 * Decides, tick by tick, whether the daily report should start. due keeps the previous tick and
 * the send moments already started from one call to the next, so a single MailReportSchedule must
 * see every tick of the timer.
 */
#include "backoffice/stores/mail_schedule.h"

#include "backoffice/stores/mail_settings.h"

namespace {

// Drops the milliseconds, so a tick can equal a send time given to the second.
QDateTime whole_second(const QDateTime& at) {
  QDateTime t = at;
  t.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
  return t;
}

}  // namespace

bool MailReportSchedule::due(const QString& mail_setting, const QDateTime& now, bool report_running) {
  const QDateTime tick = whole_second(now);
  const std::optional<QDateTime> previous = previous_tick_;
  // Stored before any early return, so even a tick while the report is off moves the window
  // forward.
  previous_tick_ = tick;

  const std::optional<MailReportSettings> settings = parse_mail_settings(mail_setting);
  if (!settings || settings->enabled != QStringLiteral("是")) return false;
  // Two digits each, as the clock text is written: "8:30:00" never matches.
  const QTime send_time = QTime::fromString(settings->send_time, QStringLiteral("HH:mm:ss"));
  if (settings->send_time.size() != 8 || !send_time.isValid()) return false;

  const bool catch_up = previous && *previous < tick && previous->secsTo(tick) <= kMaxCatchUpSeconds;
  // Yesterday's moment is tried too, for a window across midnight. With a send time of 23:59:59, a
  // previous tick of 23:59:58 and this tick at 00:00:01, today's 23:59:59 lies after the tick but
  // yesterday's lies inside the window, so the report starts.
  for (int days_back = 0; days_back <= 1; ++days_back) {
    const QDateTime moment(tick.date().addDays(-days_back), send_time);
    const bool in_window = catch_up ? (*previous < moment && moment <= tick) : moment == tick;
    if (!in_window) continue;
    // A running report refuses without recording the moment. The next window begins after this
    // tick, so that send moment is passed over.
    if (report_running) return false;
    const QString key = moment.toString(Qt::ISODate);
    if (started_.contains(key)) return false;
    started_.insert(key);
    return true;
  }
  return false;
}
