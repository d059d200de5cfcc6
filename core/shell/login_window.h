#pragma once
#include <QString>
#include <QWidget>

#include <future>
#include <memory>
#include <optional>

namespace Ui {
class LoginWindow;
}
class MainWindow;

// The start window: connects to the database (installing the local one when none answers),
// offers the accounts remembered on this PC and logs an operator in.
class LoginWindow : public QWidget {
  Q_OBJECT
 public:
  explicit LoginWindow(QWidget* parent = nullptr);
  ~LoginWindow() override;

  void on_login_created();
  void on_login_key(int key);
  void on_login_destroyed();
  void on_login_account_selected();
  void on_login_clicked();

  Ui::LoginWindow* form() const { return ui.get(); }
  bool logged_in() const { return logged_in_; }

 protected:
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Ui::LoginWindow> ui;
  // The connection (with the schema upgrade) made while the form is built: its upgrade errors,
  // and what the update check reads, read on that connection meanwhile.
  struct Connected {
    QString upgrade_errors;
    bool connected = false;
    std::optional<QString> update_hint;  // nullopt: not read, or the read failed
  };
  std::future<Connected> connecting_;
  bool logged_in_ = false;
};
