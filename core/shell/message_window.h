#pragma once
#include <QByteArray>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class MessageWindow;
}

enum MessageType { MessageError = 16, MessageInformation = 64 };

// The program's message box: shows text with the caption and icon of its type on the skin and
// returns after the user confirmed it.
void show_message(const QString& text, int type, const QByteArray& picture);

class MessageWindow : public QDialog {
  Q_OBJECT
 public:
  explicit MessageWindow(QWidget* parent = nullptr);
  ~MessageWindow() override;

  void on_message_created();
  void on_message_ok_clicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Ui::MessageWindow> ui;
};
