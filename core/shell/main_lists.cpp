/*
 * Holds the database column names behind the main window's lists and copies them into the program
 * state, where the rest of the program reads them; setup_list_columns then builds the
 * drink-details columns from that copy.
 */
#include "core/shell/main_lists.h"

#include <QColor>
#include <QTableView>

#include "core/kit/list_view.h"
#include "core/state/program_state.h"
#include "ui_MainWindow.h"

namespace {

// Each name's place in its list is its column's place in the list view.
const QStringList kMemberFields = {"id",   "卡号",     "姓名",     "性别",     "手机",     "生日",
                                   "身份证号", "消费次数", "消费积分", "已兑积分", "注册时间", "会员类型"};
const QStringList kRedemptionFields = {"id", "卡号", "姓名", "消费积分", "剩余积分", "商品名称", "兑换数量", "详细时间"};
const QStringList kDrinkDetailFields = {"id", "商品名称", "价格", "数量"};
const QStringList kShiftFields = {"流水", "桌号", "消费类型", "收入", "支出", "操作员", "详细时间"};
const QStringList kBillFields = {"流水", "桌号", "人次", "老人",     "成人",     "儿童",    "押金",
                                 "餐具", "酒水", "成老童", "现金消费", "操作员", "详细时间"};
const QStringList kGoodsFields = {"id",     "名称",     "价格",     "数量", "拼音", "单位",     "提供商姓名",
                                  "提供商电话", "商品类型", "库存报警", "积分", "状态", "商品编码", "图片"};
const QStringList kCategoryFields = {"id", "名称"};
const QStringList kJournalFields = {"id", "摘要", "收入", "支出", "操作员", "详细时间"};

}  // namespace

void init_field_name_arrays() {
  ProgramState& s = state();
  s.member_field_names = kMemberFields;
  s.redemption_field_names = kRedemptionFields;
  s.drink_detail_field_names = kDrinkDetailFields;
  s.shift_field_names = kShiftFields;
  s.bill_field_names = kBillFields;
  s.goods_field_names = kGoodsFields;
  s.category_field_names = kCategoryFields;
  s.journal_field_names = kJournalFields;
}

void setup_list_columns(Ui::MainWindow* ui) {
  const ProgramState& s = state();
  // Reads the state's copy, not the constant, so init_field_name_arrays must run first;
  // on_main_created runs the two in that order.
  list_add_columns(ui->酒水详情超级列表框, s.drink_detail_field_names);
}
