// Enter pressed in every box and on every control of every window, the settings window's nine
// pages included: a window whose Enter has a job does exactly what its button does, wherever the
// focus is; every other window stays as it was: nothing printed, written, started, asked or
// closed.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <map>

#include "backoffice/settings/settings_window.h"
#include "windows/every_window.h"

namespace {

// What a key or a click did to a window and to everything around it.
struct Effects {
  QStringList opened;   // messages, windows and system boxes, in order
  int printed = 0;      // receipt jobs
  bool closed = false;  // the window went
  int result = 0;       // its dialog result
  QStringList toggled;  // push buttons enabled or disabled (a worker started)
  bool written = false;  // the shop's data changed

  bool none() const { return opened.isEmpty() && printed == 0 && !closed && toggled.isEmpty() && !written; }
  bool operator==(const Effects&) const = default;
  std::string text() const {
    return QString("opened [%1], printed %2, closed %3 (result %4), buttons toggled [%5], data %6")
        .arg(opened.join(" | "))
        .arg(printed)
        .arg(closed)
        .arg(result)
        .arg(toggled.join(", "), written ? "written" : "unchanged")
        .toStdString();
  }
};

// The windows whose Enter has a job, with the button that does the same job, and what the window
// holds so that the job ends in a refusal or a close that leaves the data as it was.
struct EnterJob {
  const char* button;
  std::function<void(QWidget&)> prepare;
};

const std::map<QString, EnterJob>& enter_jobs() {
  static const std::map<QString, EnterJob> jobs = {
      {"CheckoutWindow",
       {"收银按钮", [](QWidget& w) { w.findChild<QLineEdit*>("结算_金额编辑框")->setText("1"); }}},  // short
      {"ClearTableWindow", {"按钮EX7", [](QWidget& w) { w.findChild<QLineEdit*>("清台编辑框")->clear(); }}},
      {"QuantityPadWindow", {"按钮EX1", [](QWidget& w) { w.findChild<QLineEdit*>("编辑框EX1")->setText("3"); }}},
      {"MessageWindow", {"按钮EX1", [](QWidget&) {}}},
      {"LoginWindow",
       {"登录按钮",
        [](QWidget& w) {
          state().failed_login_count = 0;
          w.findChild<QComboBox*>("组合框_帐户")->setCurrentText("无此人");
        }}},
  };
  return jobs;
}

class EnterKeyTest : public EveryWindowTest {
 protected:
  void SetUp() override {
    EveryWindowTest::SetUp();
    set_modal_hook([this](QDialog& dialog) {
      if (qobject_cast<MessageWindow*>(&dialog)) {
        auto* label = dialog.findChild<QLabel*>("标签EX1");
        opened_ << "message " + (label ? label->text() : QString());
        dialog.done(QDialog::Accepted);
        return int(QDialog::Accepted);
      }
      opened_ << "window " + QString(dialog.metaObject()->className());
      dialog.done(QDialog::Rejected);
      return int(QDialog::Rejected);
    });
    set_message_box_hook([this](QMessageBox& box) {
      opened_ << "box " + box.text();
      return QMessageBox::No;
    });
  }

  QString data() {
    QString all = snapshot();
    for (const char* sql : {"select count(*) from 日记账", "select count(*) from 兑换记录",
                            "select group_concat(concat_ws('/',名称,数量) order by id) from 商品"})
      all += value(sql) + "\n";
    return all;
  }

  static QStringList enabled_buttons(QWidget* window) {
    QStringList names;
    for (const QPushButton* b : window->findChildren<QPushButton*>())
      if (b->isEnabled()) names << b->objectName();
    return names;
  }

  Effects effects_of(QWidget* window, const std::function<void()>& act) {
    opened_.clear();
    printer->clear();
    const QString before = data();
    const QStringList enabled = enabled_buttons(window);
    act();
    QCoreApplication::processEvents();
    Effects e;
    e.opened = opened_;
    e.printed = static_cast<int>(printer->jobs().size());
    e.closed = !window->isVisible();
    if (auto* dialog = qobject_cast<QDialog*>(window)) e.result = dialog->result();
    const QStringList now = enabled_buttons(window);
    for (const QString& name : enabled)
      if (!now.contains(name)) e.toggled << name;
    for (const QString& name : now)
      if (!enabled.contains(name)) e.toggled << name;
    e.written = data() != before;
    return e;
  }

  // The controls Enter can reach: shown, enabled and taking the focus, by their path.
  static QStringList focusable_controls(QWidget* window) {
    QStringList paths;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty() ||
          w->objectName().startsWith("qt_") || w->focusProxy())
        continue;
      paths << path_of(w, window);
    }
    return paths;
  }

  static QString path_of(const QWidget* w, const QWidget* top) {
    QStringList names;
    for (const QWidget* p = w; p && p != top; p = p->parentWidget()) names.prepend(p->objectName());
    return names.join('/');
  }

  static QWidget* control_at(QWidget* window, const QString& path) {
    for (QWidget* w : window->findChildren<QWidget*>())
      if (path_of(w, window) == path) return w;
    return nullptr;
  }

  // Enter pressed and released where the focus is once `control` was given it.
  static void press_enter(QWidget* window, QWidget* control, Qt::Key key) {
    window->activateWindow();
    control->setFocus(Qt::TabFocusReason);
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != window) target = control;
    QTest::keyClick(target, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
  }

  // Enter on each control of the window as `open` shows it (`page` chooses a settings page).
  void check_window(const QString& name, const std::function<std::unique_ptr<QWidget>()>& open,
                    const std::function<void(QWidget&)>& page = {}) {
    const auto job = enter_jobs().find(name);
    const auto fresh = [&] {
      std::unique_ptr<QWidget> w = open();
      if (page) page(*w);
      if (job != enter_jobs().end()) job->second.prepare(*w);
      EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get())) << name.toStdString();
      return w;
    };
    Effects clicked;
    if (job != enter_jobs().end()) {
      std::unique_ptr<QWidget> w = fresh();
      auto* button = w->findChild<QPushButton*>(job->second.button);
      ASSERT_NE(button, nullptr) << name.toStdString();
      clicked = effects_of(w.get(), [&] { QTest::mouseClick(button, Qt::LeftButton); });
      EXPECT_FALSE(clicked.none()) << name.toStdString() << ": the button did nothing to compare with";
    }
    std::unique_ptr<QWidget> window = fresh();
    const QStringList controls = focusable_controls(window.get());
    EXPECT_FALSE(controls.isEmpty()) << name.toStdString();
    for (const QString& path : controls) {
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        if (!window) window = fresh();
        QWidget* control = control_at(window.get(), path);
        ASSERT_NE(control, nullptr) << name.toStdString() << " " << path.toStdString();
        const Effects e = effects_of(window.get(), [&] { press_enter(window.get(), control, key); });
        const std::string where = name.toStdString() + ", " + path.toStdString() +
                                  (key == Qt::Key_Enter ? " (keypad Enter)" : " (Return)");
        if (job == enter_jobs().end()) {
          EXPECT_TRUE(e.none()) << where << ": " << e.text();
          if (!e.none()) window.reset();
        } else {
          EXPECT_EQ(e, clicked) << where << ": " << e.text() << "\n  the button: " << clicked.text();
          window.reset();  // the job may have closed it or changed its boxes
        }
      }
    }
  }

  QStringList opened_;
};

TEST_F(EnterKeyTest, EnterDoesOnlyTheJobAWindowGivesIt) {
  for (const WindowCase& c : every_window()) {
    SCOPED_TRACE(c.name.toStdString());
    check_window(c.name, c.open);
  }
}

TEST_F(EnterKeyTest, EnterOnEverySettingsPageDoesNothing) {
  for (int page = 1; page <= 9; ++page) {
    SCOPED_TRACE(page);
    check_window(
        "SettingsWindow", [] { return shown(std::make_unique<SettingsWindow>("xtsz")); },
        [page](QWidget& w) { static_cast<SettingsWindow&>(w).show_settings_page(page); });
  }
}

// The measured fault: Enter in the bill detail's read-only boxes printed the receipt again and
// closed the window.
TEST_F(EnterKeyTest, ReadOnlyBillDetailNeitherPrintsNorClosesOnEnter) {
  printer->set_printers({"小票机"});
  BillDetailWindow window(BillKey{kSerial, "一楼03", value("select id from 账单 limit 1")});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* box = window.findChild<QLineEdit*>("后结算_成人编辑框");
  ASSERT_TRUE(box->isReadOnly());
  const Effects e = effects_of(&window, [&] { press_enter(&window, box, Qt::Key_Return); });
  EXPECT_TRUE(e.none()) << e.text();
  EXPECT_TRUE(window.isVisible());
  const Effects clicked =
      effects_of(&window, [&] { QTest::mouseClick(window.findChild<QPushButton*>("补打按钮"), Qt::LeftButton); });
  EXPECT_EQ(clicked.printed, 1) << "the button still reprints: " << clicked.text();
}

}  // namespace
