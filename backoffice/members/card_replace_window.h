#pragma once
#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

namespace Ui {
class CardReplaceWindow;
}

// Gives the member chosen on the members page a new card number: the row moves to the new
// number and the card on the reader receives it. Accepted after the change was made.
class CardReplaceWindow : public QDialog {
  Q_OBJECT
 public:
  CardReplaceWindow(std::int64_t member_id, const QString& card_number, QWidget* parent = nullptr);
  ~CardReplaceWindow() override;

  void on_card_replace_created(const QString& card_number);
  void on_card_replace_auto_clicked();
  void on_card_replace_write_clicked();
  void on_card_replace_exit_clicked();

 private:
  std::unique_ptr<Ui::CardReplaceWindow> ui;
  std::int64_t member_id_;
};
