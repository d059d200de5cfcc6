/*
 * Lets a member spend points on a goods item. The dialog keeps a copy of the SelectedMember from
 * the members page, lays value labels over the caption labels with put_on_lines, and fills an icon
 * wall from the goods store. A click on an item stores its id in back_office_state and shows its
 * name, cost and stock. The exchange button checks that an item is shown and that the points cover
 * it, then books the redemption and accepts the dialog only on success. The picture group is
 * cleared at build and at every close.
 */
#include "backoffice/members/points_exchange_window.h"

#include "backoffice/stores/back_office_state.h"
#include "backoffice/stores/points_exchange_store.h"
#include "core/kit/enter_key.h"
#include "core/kit/skin.h"
#include "core/kit/skin_picture.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "money.h"
#include "ui_PointsExchangeWindow.h"
#include "core/state/failure_text.h"

namespace {

void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }

// Puts each value on its line of the caption label, between the caption and the unit: inside
// the label, so that the label's blanks hold it. The first `without_unit` values are texts with no
// unit after them and may run to the label's right edge.
void put_on_lines(QLabel* captions, std::initializer_list<QLabel*> values, int without_unit) {
  const QFontMetrics metrics = captions->fontMetrics();
  // The lines as the label draws them: Chinese glyphs come from a taller fallback font.
  const int line = metrics.size(0, captions->text()).height() / static_cast<int>(captions->text().count('\n') + 1);
  // Values start at the width of the caption text "会员卡号：" plus 4 pixels; those with a unit end
  // where the padded caption "会员积分：" and its blanks end.
  const int left = captions->contentsRect().left() + metrics.horizontalAdvance("会员卡号：") + 4;
  const int unit_left = captions->contentsRect().left() + metrics.horizontalAdvance("会员积分：                 ");
  int n = 0;
  for (QLabel* value : values) {
    const bool has_unit = n >= without_unit;
    // Reparenting makes the geometry relative to the caption label, and a reparented widget is
    // hidden, so show is needed.
    value->setParent(captions);
    value->setGeometry(left, captions->contentsRect().top() + line * n++,
                       (has_unit ? unit_left : captions->contentsRect().right()) - left, line);
    value->show();
  }
}

}  // namespace

PointsExchangeWindow::PointsExchangeWindow(const SelectedMember& member, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PointsExchangeWindow>()), member_(member) {
  ui->setupUi(this);
  keep_enter_off_buttons(this);
  connect(ui->图标列表框EX1, &QListWidget::itemClicked, this, &PointsExchangeWindow::on_points_goods_clicked);
  connect(ui->积分_兑换按钮, &QPushButton::clicked, this, &PointsExchangeWindow::on_points_exchange_clicked);
  on_points_created();
}

PointsExchangeWindow::~PointsExchangeWindow() = default;

void PointsExchangeWindow::on_points_created() {
  apply_chosen_skin(ui->窗口EX1);
  // With 2 texts first, card number and name run to the label's edge, while points, redeemed
  // points and visits stop before their units; in the goods panel only the name runs to the edge.
  put_on_lines(ui->标签EX29, {ui->积分_卡号标签, ui->积分_姓名标签, ui->积分_积分标签, ui->积分_已兑积分标签, ui->积分_消费次数签}, 2);
  put_on_lines(ui->积分_消费次数签1, {ui->积分_商品名称, ui->积分_所需积分, ui->积分_剩余数量}, 1);
  pictures_.clear();
  show_picture_file(ui->图片框EX1, get_current_directory() + "/skin/xingbie_skin/jifenduihuan.jpg");
  ui->积分_卡号标签->setText(member_.card_number);
  ui->积分_姓名标签->setText(member_.name);
  ui->积分_积分标签->setText(member_.points);
  ui->积分_已兑积分标签->setText(member_.redeemed_points);
  ui->积分_消费次数签->setText(member_.visits);
  load_exchange_goods();
}

void PointsExchangeWindow::load_exchange_goods() {
  ui->图标列表框EX1->clear();
  db::Connection* conn = state().db_connection.get();
  const auto goods = conn ? members::load_reward_goods(*conn) : std::nullopt;
  // No connection or a failed load leaves the wall empty.
  if (!goods) return;
  PictureGroup& pictures = pictures_;
  for (const members::RewardGoods& g : *goods) {
    QPixmap picture;
    // A goods item whose picture bytes do not load still gets an icon, so it keeps its place in
    // the wall.
    if (!picture.loadFromData(g.picture)) {
      // An empty picture of the wall's size keeps the captions in line.
      picture = QPixmap(ui->图标列表框EX1->iconSize());
      picture.fill(Qt::transparent);
    }
    const int number = pictures.add(picture);
    auto* item = new QListWidgetItem(QIcon(pictures.at(number)), g.name, ui->图标列表框EX1);
    // The goods id rides on the item and is read back by on_points_goods_clicked.
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(g.id));
  }
  ui->图标列表框EX1->update();
}

void PointsExchangeWindow::on_points_goods_clicked(QListWidgetItem* item) {
  if (!item) return;
  const std::int64_t id = item->data(Qt::UserRole).toLongLong();
  // Kept in back-office state rather than in the window; on_points_exchange_clicked reads it back
  // as the goods of the redemption.
  back_office_state().selected_reward_goods_id = QString::number(id);
  db::Connection* conn = state().db_connection.get();
  const auto detail = conn ? members::load_reward_goods_detail(*conn, id) : std::nullopt;
  if (!detail) return;
  ui->积分_商品名称->setText(detail->name);
  ui->积分_剩余数量->setText(detail->stock);
  ui->积分_所需积分->setText(detail->points);
}

void PointsExchangeWindow::on_points_exchange_clicked() {
  // An empty goods name means no goods detail has been shown yet.
  if (ui->积分_商品名称->text().isEmpty()) return tell("请选择商品！", MessageInformation);
  const QString cost = ui->积分_所需积分->text();
  // Compared with the points shown when the window opened; redeem_points can still answer
  // TooFewPoints.
  if (Money::from_text(cost) > Money::from_text(ui->积分_积分标签->text()))
    return tell("对不起，您的积分不足；不能兑换此商品！", MessageError);
  db::Connection* conn = state().db_connection.get();
  if (!conn) return tell(with_reason("积分兑换失败！", kNoConnectionReason), MessageInformation);
  const members::Redemption redemption{member_.id, back_office_state().selected_reward_goods_id.toLongLong(),
                                       ui->积分_商品名称->text(), cost, program_now(),
                                       state().settings_row.无限库存 == "否"};
  const members::RedeemOutcome outcome = members::redeem_points(*conn, redemption);
  switch (outcome.result) {
    case members::RedeemResult::Done:
      tell("积分兑换成功！", MessageInformation);
      // Accepting makes the members page refill its list and show the member's new points.
      accept();
      return;
    case members::RedeemResult::TooFewPoints: return tell("对不起，您的积分不足；不能兑换此商品！", MessageError);
    case members::RedeemResult::OutOfStock: return tell("该商品库存不足，不能兑换！", MessageError);
    case members::RedeemResult::BadCost: return tell("该商品的所需积分应为不小于0的数，不能兑换！", MessageError);
    case members::RedeemResult::Refused:
      return tell(with_reason("积分兑换失败！", "该会员已被注销，或该商品已被下架、删除或改价"), MessageInformation);
    case members::RedeemResult::Failed: return tell(with_reason("积分兑换失败！", outcome.error), MessageInformation);
    case members::RedeemResult::Unknown:
      return tell(unknown_outcome_message("积分兑换", "兑换记录页面查看该会员的兑换，", outcome.error), MessageError);
  }
}

void PointsExchangeWindow::on_points_closing() { pictures_.clear(); }

// accept and reject both end in done, so the goods pictures are released on every close.
void PointsExchangeWindow::done(int result) {
  on_points_closing();
  QDialog::done(result);
}
