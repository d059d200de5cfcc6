#pragma once
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class QuantityPadWindow;
}

// The small numeric keypad that asks how many goods to add or take back; ask_quantity returns
// its confirmed text.
class QuantityPadWindow : public QDialog {
  Q_OBJECT
 public:
  explicit QuantityPadWindow(QWidget* parent = nullptr);
  ~QuantityPadWindow() override;

  void on_quantity_created();
  void on_quantity_digit_clicked(int digit);
  void on_quantity_backspace_clicked();
  void on_quantity_ok_clicked();

  Ui::QuantityPadWindow* form() const { return ui.get(); }
  // The text confirmed with OK or Enter; empty until then.
  const QString& quantity() const { return quantity_; }

 private:
  std::unique_ptr<Ui::QuantityPadWindow> ui;
  QString quantity_;
};

// Opens the pad modally. The text confirmed, possibly empty; nullopt when the pad was closed
// without confirming: then nothing may be ordered or taken back, whatever an earlier pad left.
std::optional<QString> ask_quantity(QWidget* parent);

// A quantity the staff typed: a positive whole number of at most six digits, else nullopt.
std::optional<long long> whole_quantity(const QString& typed);
