#include "backoffice/maintenance_progress.h"

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/shell/message_window.h"
#include "core/shell/settings_window_hooks.h"
#include "core/shell/start_checks.h"
#include "core/state/program_state.h"
#include "core/state/refresh_counter.h"
#include "helpers.h"

namespace {

class MaintenanceProgressWindow : public QDialog {
 public:
  MaintenanceProgressWindow(QWidget* parent, MaintenanceTask* task) : QDialog(parent), task_(task) {
    setObjectName(kProgressWindowName);
    setWindowTitle(QStringLiteral("数据维护"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    task_->setParent(this);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("维护进度_文字"));
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("维护进度_进度条"));
    bar->setRange(0, 0);  // busy: how much a dump will hold is not known beforehand
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("维护进度_取消按钮"));
    layout->addWidget(text_);
    layout->addWidget(bar);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &MaintenanceProgressWindow::reject);
    // Enter must not stop a backup or a restore half way: only Esc, the close box and a click do.
    keep_enter_off_buttons(this);
    connect(task_, &MaintenanceTask::progress, this, &MaintenanceProgressWindow::show_progress);
    show_progress(0);
  }

  // Esc, the close box and 取消 all stop the task; the window closes once it has ended.
  void reject() override { task_->cancel(); }

  void show_progress(qint64 bytes) {
    text_->setText(task_->stage_text() + QStringLiteral("……\n已处理：") + format_byte_size(bytes));
  }

 private:
  MaintenanceTask* task_;
  QLabel* text_;
};

}  // namespace

void run_with_progress(QWidget* parent, MaintenanceTask* task, std::function<void(const MaintenanceResult&)> done) {
  auto* window = new MaintenanceProgressWindow(parent, task);
  const QPointer<QWidget> owner(parent);
  const bool had_owner = parent != nullptr;
  QObject::connect(task, &MaintenanceTask::finished, window, [window, task, owner, had_owner, done] {
    const MaintenanceResult r = task->result();
    window->hide();
    window->deleteLater();
    if (done && (!had_owner || owner)) done(r);
  });
  window->show();
  task->start();
}

void register_interrupted_restore_check() {
  register_start_check([](QWidget* parent) {
    const QString folder = backup_folder();
    const std::optional<QString> safety = interrupted_restore(folder);
    if (!safety) return;
    const QString told = QStringLiteral("上次的数据库还原没有完成（程序被中断或数据库连接断开），数据库可能只还原了一部分。");
    if (!QFileInfo(*safety).isFile()) {
      forget_interrupted_restore(folder);
      return show_message(told + QStringLiteral("\r\n还原前的安全备份已不存在：") + *safety, MessageError,
                          state().skin_picture);
    }
    const QString question = told + QStringLiteral("\r\n\r\n是否用还原前的安全备份【") + backup_caption(*safety) +
                             QStringLiteral("】恢复数据库？选择“否”则保留数据库现状。");
    // Asked before anyone logged in: a stray Enter must not roll the data back.
    if (!confirmed_destruction(parent, question, QMessageBox::Warning)) {
      forget_interrupted_restore(folder);
      return;
    }
    run_with_progress(parent, MaintenanceTask::load(shop_database_params(), *safety, folder),
                      [](const MaintenanceResult& r) {
                        if (r.ok) {
                          // The settings row in memory and the other terminals follow the data.
                          apply_saved_settings();
                          bump_refresh_counter();
                        }
                        show_message(r.message, r.ok ? MessageInformation : MessageError, state().skin_picture);
                      });
  });
}
