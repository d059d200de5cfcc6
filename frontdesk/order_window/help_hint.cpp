#include "frontdesk/order_window/help_hint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

#include "core/kit/balloon_tip.h"
#include "core/state/program_state.h"

namespace {

const char* const kName = "pending_help_hints";

// The hints asked for while its window was hidden, shown in order once the window is on screen.
class PendingHints : public QObject {
 public:
  explicit PendingHints(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kName);
    window->installEventFilter(this);
  }
  void add(const QString& text, QPoint offset) { hints_.emplace_back(text, offset); }
  void clear() { hints_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // After the show event the window is mapped and placed: a balloon shown then stays above it.
    if (watched == window_ && event->type() == QEvent::Show && !hints_.empty())
      QTimer::singleShot(0, this, [this] { show_all(); });
    return false;
  }

 private:
  void show_all() {
    std::vector<std::pair<QString, QPoint>> hints;
    hints.swap(hints_);
    if (!window_->isVisible()) return;
    for (const auto& [text, offset] : hints) show_balloon_tip(window_, window_->mapToGlobal(offset), text);
  }

  QWidget* window_;
  std::vector<std::pair<QString, QPoint>> hints_;
};

PendingHints* pending_hints(QWidget* window, bool create) {
  auto* pending = static_cast<PendingHints*>(window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
  if (!pending && create) pending = new PendingHints(window);
  return pending;
}

}  // namespace

bool show_help_hint(QWidget* window, const QString& text, QPoint offset) {
  if (state().settings_row.帮助提示 != "是") return false;
  if (window->isVisible()) show_balloon_tip(window, window->mapToGlobal(offset), text);
  else pending_hints(window, true)->add(text, offset);
  return true;
}

void drop_pending_help_hints(QWidget* window) {
  if (PendingHints* pending = pending_hints(window, false)) pending->clear();
}
