#pragma once
#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

#include "core/kit/picture_group.h"

namespace Ui {
class PointsExchangeWindow;
}
class QListWidgetItem;

// The member chosen on the members page, as its row showed it.
struct SelectedMember {
  std::int64_t id = 0;
  QString card_number;
  QString name;
  QString points;
  QString redeemed_points;
  QString visits;
};

// A member trades points for a goods item: the wall of redeemable goods, the member's figures
// and the goods clicked last. Accepted after a redemption was booked.
class PointsExchangeWindow : public QDialog {
  Q_OBJECT
 public:
  explicit PointsExchangeWindow(const SelectedMember& member, QWidget* parent = nullptr);
  ~PointsExchangeWindow() override;

  void on_points_created();
  void on_points_goods_clicked(QListWidgetItem* item);
  void on_points_exchange_clicked();
  void on_points_closing();
  void load_exchange_goods();
  int picture_count() const { return pictures_.size(); }

 protected:
  void done(int result) override;

 private:
  std::unique_ptr<Ui::PointsExchangeWindow> ui;
  SelectedMember member_;
  PictureGroup pictures_;
};
