/*
 * show_message puts the text, the type and the skin picture into the shared program state, then
 * builds a MessageWindow over the active window and runs it modally. The constructor calls
 * on_message_created, which reads those three values back, so they must be stored before the
 * window is made. The window plays an alert sound and picks its icon and title from the type. The
 * OK button and a released Enter both accept the dialog, while Escape is swallowed.
 */
#include "core/shell/message_window.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

#include "core/kit/enter_key.h"
#include "core/kit/modal.h"
#include "core/kit/skin.h"
#include "core/state/program_state.h"
#include "sound_player.h"
#include "ui_MessageWindow.h"

namespace {
// Reads a whole file, here a Qt resource path. A file that cannot be opened gives an empty array.
QByteArray resource(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

void show_message(const QString& text, int type, const QByteArray& picture) {
  ProgramState& s = state();
  s.message_type = type;
  s.message_text = text;
  s.message_picture = picture;
  // The active window may be null when none is active, and then the dialog has no parent.
  MessageWindow window(QApplication::activeWindow());
  open_modal(window);
}

MessageWindow::MessageWindow(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::MessageWindow>()) {
  ui->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  connect(ui->按钮EX1, &QPushButton::clicked, this, &MessageWindow::on_message_ok_clicked);
  act_on_enter_release(this, [this] { on_message_ok_clicked(); });
  on_message_created();
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::on_message_created() {
  const ProgramState& s = state();
  apply_skin(ui->窗口EX1, s.message_picture);
  ui->标签EX1->setText(s.message_text);
  play_wav(resource(":/wav/alert.wav"));
  // Types other than these two leave the icon and the title as the form set them.
  if (s.message_type == MessageInformation) {
    show_picture(ui->画板EX1, resource(":/icons/information.png"));
    setWindowTitle("提示！");
  } else if (s.message_type == MessageError) {
    show_picture(ui->画板EX1, resource(":/icons/error.png"));
    setWindowTitle("错误！");
  }
}

void MessageWindow::on_message_ok_clicked() { done(QDialog::Accepted); }

void MessageWindow::keyPressEvent(QKeyEvent* event) {
  // Escape does not dismiss a message the user has not read.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
