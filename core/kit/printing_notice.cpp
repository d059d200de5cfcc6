/*
 * Shows a busy notice while the printer reports a job under way, holding it in a static optional
 * that is built when a job starts and reset when it ends.
 */
#include "core/kit/printing_notice.h"

#include <QLabel>

#include <optional>

#include "core/kit/busy_notice.h"
#include "receipt_printer.h"

namespace {

std::optional<BusyNotice>& notice() {
  static std::optional<BusyNotice> shown;
  return shown;
}

}  // namespace

void install_printing_notice() {
  set_printing_notice([](bool printing) {
    if (printing) notice().emplace(QStringLiteral("正在打印……"), QStringLiteral("正在打印提示"));
    else notice().reset();
  });
}

QLabel* visible_printing_notice() {
  QLabel* label = notice() ? notice()->label() : nullptr;
  return label && label->isVisible() ? label : nullptr;
}
