#include "core/kit/enter_key.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

bool is_enter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

class EnterOnRelease : public QObject {
 public:
  EnterOnRelease(QWidget* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {
    // The key goes to the focused control first: every control holds it, so a box that keeps
    // its keys (a combo box's edit) cannot swallow the press or the release.
    window->installEventFilter(this);
    for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (!is_enter(key)) return false;
    if (event->type() == QEvent::KeyPress) {
      if (!key->isAutoRepeat()) pressed_here_ = true;
      return true;
    }
    if (key->isAutoRepeat() || !pressed_here_) return true;
    pressed_here_ = false;
    action_();
    return true;
  }

 private:
  std::function<void()> action_;
  bool pressed_here_ = false;
};

}  // namespace

void keep_enter_off_buttons(QWidget* window) {
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void act_on_enter_release(QWidget* window, std::function<void()> action) {
  keep_enter_off_buttons(window);
  new EnterOnRelease(window, std::move(action));
}
