/*
 * Runs the members page of the back office: a form over a member list that can give way to a
 * redemption list. An eight-button toolbar, a card-number search, a sort box, a card reader and a
 * no-card switch kept in an ini file drive it. register_members_page gives the page registry three
 * callbacks: one builds the page inside the Members page group, one resets the form and reloads
 * through load_members_page, and one refreshes the lists through refresh_members_lists. Toolbar
 * actions check the form, write through the members store and then refill the list. The points and
 * card-replace windows report acceptance, so show_member_changed can select the member again.
 */
#include "backoffice/members/members_page.h"
#include "core/kit/hint_box.h"

#include <QGroupBox>
#include <QEvent>
#include <QTableView>
#include <QToolBar>
#include <QLayout>

#include "backoffice/members/card_replace_window.h"
#include "backoffice/members/card_write_prompt.h"
#include "backoffice/members/points_exchange_window.h"
#include "backoffice/page_setup.h"
#include "backoffice/stores/member_card.h"
#include "backoffice/stores/members_texts.h"
#include "backoffice/stores/points_exchange_store.h"
#include "core/kit/list_view.h"
#include "core/kit/modal.h"
#include "core/kit/skin_picture.h"
#include "core/kit/toolbar.h"
#include "core/shell/main_pages.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/shell/shell_state.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "core/state/unknown_outcome.h"
#include "helpers.h"
#include "ini_file.h"
#include "stored_text.h"
#include "ui_MembersPage.h"
#include "core/state/failure_text.h"

namespace {

// Order fixes each button's position: the first entry is position 1 in on_members_toolbar_clicked,
// so moving an entry changes which action its button runs.
const ToolbarButton kMemberButtons[] = {
    {"添加", 80, "skin/anniu_skin/tianjiahuiyuan.png"},    {"修改", 80, "skin/anniu_skin/xiugai.png"},
    {"删除", 80, "skin/anniu_skin/shanchu.png"},           {"积分兑换", 100, "skin/anniu_skin/jifenduihuan.png"},
    {"个人兑换记录", 120, "skin/anniu_skin/lishi.png"},    {"全部兑换记录", 120, "skin/anniu_skin/suoyou.png"},
    {"换卡补卡", 100, "skin/anniu_skin/suoyou.png"},       {"返回会员列表", 120, "skin/anniu_skin/fanhui.png"},
};

// Every message on this page goes through here so that it carries the current skin picture.
void tell(const QString& text, int type) { show_message(text, type, state().skin_picture); }

// Today's date in format 2 of format_local_time, used for the birthday and registration boxes and
// stored with a new member.
QString today() { return format_local_time(2, program_now()); }

// The ini file holding the no-card switch, found from the current directory; both reading and
// writing the switch go to it.
QString no_card_ini() { return skin_ini_file(get_current_directory()); }

}  // namespace

// The page is a Qt child of the Members page group, so the group deletes it; ui is owned here and
// freed by the destructor defined below.
MembersPage::MembersPage(MainWindow& main)
    : QWidget(main.page_group(MainPage::Members)),
      main_(main),
      ui(std::make_unique<Ui::MembersPage>()) {
  ui->setupUi(this);
  // Puts the page into its group, builds the toolbar from kMemberButtons with clicks passed on by
  // 1-based position, greys the search box and installs this page's eventFilter on it.
  set_up_back_office_page(this, main.page_group(MainPage::Members), ui->会员_工具条, kMemberButtons,
                          [this](int position) { on_members_toolbar_clicked(position); }, ui->会员_查询编辑框);
  // Headings come from the field names kept in program state; the code below relies on that order:
  // column 1 id, 2 card number, 3 name, 8 visits, 9 points, 10 redeemed points.
  list_add_columns(ui->会员超级列表框, state().member_field_names);
  list_add_columns(ui->会员_积分兑换记录列表, state().redemption_field_names);
  list_set_column_width(ui->会员_积分兑换记录列表, 8, 140);
  // The redemption list takes the member list's place only when asked for.
  ui->会员_分组2->hide();
  connect(ui->会员_查询按钮, &QPushButton::clicked, this, &MembersPage::on_members_search_clicked);
  connect(ui->会员_升降组合框, &QComboBox::activated, this, &MembersPage::on_members_sort_selected);
  // The click only signals that a row was hit; the row handed on is read back as the list's
  // current row.
  connect(ui->会员超级列表框, &QTableView::clicked, this,
          [this] { on_members_row_selected(list_current_row(member_list())); });
  connect(ui->无卡_选择框, &QCheckBox::clicked, this, &MembersPage::on_members_no_card_toggled);
  connect(ui->会员_读卡按钮, &QPushButton::clicked, this, &MembersPage::on_members_read_card_clicked);
}

// Defined here, where Ui::MembersPage is a complete type, so the unique_ptr can delete it.
MembersPage::~MembersPage() = default;

// Searches the main window's descendants, so it is null until the create callback has run.
MembersPage* MembersPage::of(MainWindow& main) { return main.findChild<MembersPage*>(); }

QTableView* MembersPage::member_list() const { return ui->会员超级列表框; }

void MembersPage::load_members_page() {
  load_member_types();
  // The switch is on only when the stored value is exactly "1"; a missing key reads as empty and
  // leaves it off.
  const QString no_card = read_ini_value("无卡", "无卡", QString(), no_card_ini());
  ui->无卡_选择框->setChecked(no_card == "1");
  ui->会员_升降组合框->clear();
  // Item data 1 and 2 are the values on_members_sort_selected maps to ByVisits and ByPoints.
  ui->会员_升降组合框->addItem("消费次数升序", 1);
  ui->会员_升降组合框->addItem("积分升序排序", 2);
  ui->会员_升降组合框->setCurrentIndex(0);
  // Visits, points, redeemed points and registration time are only filled from a selected row, so
  // typing in them is blocked.
  for (QLineEdit* box : {ui->会员_消费次数编辑框, ui->会员_消费积分编辑框, ui->会员_已兑积分编辑框, ui->会员_注册时间编辑框})
    box->setEnabled(false);
  ui->会员_生日编辑框->setText(today());
  ui->会员_注册时间编辑框->setText(today());
  propose_card_number();
  for (QLineEdit* box : {ui->会员_姓名编辑框, ui->会员_手机编辑框, ui->会员_身份证编辑框, ui->会员_消费次数编辑框,
                         ui->会员_消费积分编辑框, ui->会员_已兑积分编辑框})
    box->clear();
  // The gender icons go into the shell's shared picture group; the combo items carry 1 for 男 and 2
  // for 女.
  PictureGroup& pictures = *shell_state().main_image_list;
  ui->会员_性别组合框->clear();
  const int man = pictures.add_file(get_current_directory() + "/skin/xingbie_skin/n.png");
  ui->会员_性别组合框->addItem(QIcon(pictures.at(man)), "男", 1);
  const int woman = pictures.add_file(get_current_directory() + "/skin/xingbie_skin/v.png");
  ui->会员_性别组合框->addItem(QIcon(pictures.at(woman)), "女", 2);
  ui->会员_性别组合框->setCurrentIndex(0);
  refresh_member_list();
  QTableView* list = member_list();
  list_set_column_width(list, 2, 100);
  list_set_column_width(list, 4, 40);
  list_set_column_width(list, 7, 120);
  list_set_column_width(list, 8, 60);
}

void MembersPage::load_member_types() {
  // With no connection, or no names from the store, the combo ends empty with current index -1;
  // otherwise item values run 1, 2, 3 in the store's order.
  db::Connection* conn = state().db_connection.get();
  const auto names = conn ? members::member_type_names(*conn) : std::nullopt;
  ui->会员_会员类型->clear();
  int value = 0;
  for (const QString& name : names.value_or(QStringList())) ui->会员_会员类型->addItem(name, ++value);
  ui->会员_会员类型->setCurrentIndex(ui->会员_会员类型->count() > 0 ? 0 : -1);
}

// A null connection passes nullopt to fill_list; the count it returns is what show_member_count
// puts on the label. card_number is empty except for the OfCard searches.
int MembersPage::fill_member_list(members::MemberListing listing, const QString& card_number) {
  db::Connection* conn = state().db_connection.get();
  return fill_list(member_list(), conn ? members::read_member_list(*conn, listing, state().member_field_names, card_number)
                                       : std::nullopt);
}

void MembersPage::refresh_member_list() { show_member_count(fill_member_list(members::MemberListing::All)); }

// Row 0 means column 1 holds no such id, and the form is left alone; otherwise only card number,
// points and redeemed points are copied back from the fresh row.
void MembersPage::show_member_changed(std::int64_t id) {
  refresh_member_list();
  const int row = list_select_row_holding(member_list(), 1, QString::number(id));
  if (row == 0) return;
  ui->会员_卡号编辑框->setText(list_cell(member_list(), row, 2));
  ui->会员_消费积分编辑框->setText(list_cell(member_list(), row, 9));
  ui->会员_已兑积分编辑框->setText(list_cell(member_list(), row, 10));
}

void MembersPage::refresh_members_lists() {
  // The type chosen before the reload is restored by its text; if it is gone, the first type (or
  // none) set by load_member_types stays.
  const QString type = ui->会员_会员类型->currentText();
  load_member_types();
  if (const int kept = ui->会员_会员类型->findText(type); kept >= 0) ui->会员_会员类型->setCurrentIndex(kept);
  refresh_member_list();
}

void MembersPage::show_member_count(int count) {
  ui->会员数标签->setText("共有会员数量【 " + QString::number(count) + " 】人");
}

// The proposed number is a serial made from the program clock's current time.
void MembersPage::propose_card_number() { ui->会员_卡号编辑框->setText(make_time_serial(program_now())); }

std::int64_t MembersPage::selected_member_id() const {
  // Rows count from 1, so 0 or below means nothing is selected and gives id 0, which every action
  // treats as no member chosen.
  const int row = list_current_row(member_list());
  return row > 0 ? list_cell(member_list(), row, 1).toLongLong() : 0;
}

SelectedMember MembersPage::selected_member() const {
  QTableView* list = member_list();
  const int row = list_current_row(list);
  // Aggregate order follows SelectedMember: id, card number (2), name (3), points (9), redeemed
  // points (10), visits (8).
  return {selected_member_id(), list_cell(list, row, 2), list_cell(list, row, 3), list_cell(list, row, 9),
          list_cell(list, row, 10), list_cell(list, row, 8)};
}

members::MemberValues MembersPage::form_values() const {
  // Aggregate order must match members::MemberValues; card_number and name come first, as
  // add_member reads them.
  return {ui->会员_卡号编辑框->text(), ui->会员_姓名编辑框->text(),   ui->会员_性别组合框->currentText(),
          ui->会员_手机编辑框->text(), ui->会员_生日编辑框->text(),   ui->会员_身份证编辑框->text(),
          ui->会员_会员类型->currentText()};
}

void MembersPage::on_members_toolbar_clicked(int position) {
  // Marks the clicked button, then runs its action; positions 1 to 8 follow kMemberButtons, and
  // any other position does nothing.
  toolbar_select(ui->会员_工具条, position);
  switch (position) {
    case 1: return add_member();
    case 2: return modify_member();
    case 3: return delete_member();
    case 4: {
      // The exchange window works on the row's figures; on acceptance the list is refilled and the
      // member's stored points are shown again.
      if (selected_member_id() == 0) return tell("请选择要参加积分兑换的会员，然后再试！", MessageInformation);
      PointsExchangeWindow window(selected_member(), &main_);
      if (open_modal(window) == QDialog::Accepted) show_member_changed(selected_member_id());
      return;
    }
    case 5:
      if (selected_member_id() == 0) return tell("请选择要查看的会员，然后再试！", MessageInformation);
      return show_redemptions(true);
    case 6: return show_redemptions(false);
    case 7: {
      if (selected_member_id() == 0) return tell("请选择要换卡的会员，再试！", MessageInformation);
      // The replace window gets the id and the card number shown in the row; acceptance refreshes
      // the list and the form's card number.
      CardReplaceWindow window(selected_member_id(), selected_member().card_number, &main_);
      if (open_modal(window) == QDialog::Accepted) show_member_changed(selected_member_id());
      return;
    }
    case 8: return show_member_list();
    default: return;
  }
}

void MembersPage::add_member() {
  using namespace members;
  const MemberValues m = form_values();
  // Checks run in order: empty card number, empty name, number length, text refusal, then the
  // database lookup; where a box is at fault it gets the focus.
  if (m.card_number.isEmpty()) {
    tell("请输入卡号后开卡！", MessageError);
    return ui->会员_卡号编辑框->setFocus();
  }
  if (m.name.isEmpty()) {
    tell("请输入姓名后开卡！", MessageError);
    return ui->会员_姓名编辑框->setFocus();
  }
  if (!card_number_fits(m.card_number)) {
    tell(kCardNumberTooLongText, MessageError);
    return ui->会员_卡号编辑框->setFocus();
  }
  if (const QString refusal = member_text_refusal(m); !refusal.isEmpty()) return tell(refusal, MessageError);
  db::Connection* conn = state().db_connection.get();
  // nullopt comes from a missing connection or a failed lookup; both stop at the next line, so
  // conn is non-null from there on.
  const std::optional<bool> taken = conn ? card_number_taken(*conn, m.card_number) : std::nullopt;
  if (!taken) return tell(with_reason("添加失败", failure_reason(conn)), MessageError);
  // Used both when the lookup finds the number and when the insert itself reports it taken, as the
  // number can be taken between the two.
  const auto refuse_number = [this] {
    tell("该卡已开卡，请点击是系统会自动分配一个新卡号！", MessageError);
    propose_card_number();
    ui->会员_卡号编辑框->setFocus();
  };
  if (*taken) return refuse_number();
  // Card mode is the default; checking the no-card box skips every reader call for this add.
  const bool with_card = !ui->无卡_选择框->isChecked();
  if (with_card) {
    switch (member_card_reader_state()) {
      // While the reader is still loading, the click is dropped without a message.
      case CardReaderState::Loading: return;
      case CardReaderState::Failed: return tell("读卡器初始化失败！", MessageError);
      case CardReaderState::Ready: break;
    }
    // The card must be there before the member is saved; it is written once the row is committed.
    QString on_card;
    // The number read is not used; the read only proves a card is on the reader. show_card_failure
    // is told whether the card was missing.
    if (const CardResult r = read_member_card(&on_card); r != CardResult::Done)
      return show_card_failure(r == CardResult::NoCard, "请放卡！");
  }
  // Stored with today as the registration date.
  const WriteOutcome added = members::add_member(*conn, m, today());
  switch (added.result) {
    case WriteResult::Done: break;
    case WriteResult::NumberTaken: return refuse_number();
    case WriteResult::Unstorable: return tell(added.error, MessageError);
    case WriteResult::Gone:
    case WriteResult::Failed: return tell(with_reason("添加失败", added.error), MessageError);
    case WriteResult::Unknown:
      // No card is written for a member that may not be stored; the list shows whether it is.
      tell(unknown_outcome_message("添加会员", record_to_check("会员列表", "卡号" + m.card_number + "的会员"), added.error),
           MessageError);
      return refresh_member_list();
  }
  // card_written stays true in no-card mode, so the success message always shows there; in card
  // mode a failed write skips the beep and the message, while the member stays saved and the form
  // is still reset.
  bool card_written = true;
  if (with_card) {
    card_written = write_card_after_commit(&main_, m.card_number, true, "会员已保存");
    if (card_written) beep_member_card();
  }
  if (card_written) tell("添加成功", MessageInformation);
  propose_card_number();
  ui->会员_姓名编辑框->clear();
  ui->会员_手机编辑框->clear();
  ui->会员_身份证编辑框->clear();
  refresh_member_list();
}

void MembersPage::modify_member() {
  using namespace members;
  const std::int64_t id = selected_member_id();
  if (id == 0) return tell("请选择要修个的会员，然后再试！", MessageInformation);
  const MemberValues m = form_values();
  if (!card_number_fits(m.card_number)) {
    tell(kCardNumberTooLongText, MessageError);
    return ui->会员_卡号编辑框->setFocus();
  }
  db::Connection* conn = state().db_connection.get();
  // A null connection gives a default-built outcome; the Failed branch then names the missing
  // connection instead of outcome.error.
  const WriteOutcome outcome = conn ? members::modify_member(*conn, id, m) : WriteOutcome{};
  switch (outcome.result) {
    case WriteResult::Done: break;
    // Unlike add_member, no new number is proposed here; the user only gets the focus back on the
    // card number box.
    case WriteResult::NumberTaken:
      tell(kCardNumberTakenText, MessageError);
      return ui->会员_卡号编辑框->setFocus();
    case WriteResult::Unstorable: return tell(outcome.error, MessageError);
    case WriteResult::Gone: return tell(with_reason("修改失败", kMemberGoneReason), MessageError);
    case WriteResult::Failed: return tell(with_reason("修改失败", conn ? outcome.error : kNoConnectionReason), MessageError);
    case WriteResult::Unknown:
      tell(unknown_outcome_message("修改会员", record_to_check("会员列表", "该会员的资料"), outcome.error), MessageError);
      return refresh_member_list();
  }
  tell("修改成功", MessageInformation);
  // After a save the form is cleared and a new number proposed, so the next action starts from a
  // blank form.
  for (QLineEdit* box : {ui->会员_姓名编辑框, ui->会员_手机编辑框, ui->会员_身份证编辑框, ui->会员_消费次数编辑框,
                         ui->会员_消费积分编辑框, ui->会员_已兑积分编辑框})
    box->clear();
  propose_card_number();
  ui->会员_注册时间编辑框->setText(today());
  refresh_member_list();
}

void MembersPage::delete_member() {
  if (!confirmed_destruction(&main_, "你确实要注销该会员吗？注销后将无法恢复其信息！\r\n\r\n请谨慎操作！！"))
    return;
  const std::int64_t id = selected_member_id();
  if (id == 0) return tell("请选择要删除的会员，再试！", MessageInformation);
  db::Connection* conn = state().db_connection.get();
  const members::WriteOutcome outcome = conn ? members::delete_member(*conn, id) : members::WriteOutcome{};
  // An unknown outcome refills the list so the user can see whether the member is still there.
  if (outcome.result == members::WriteResult::Unknown) {
    tell(unknown_outcome_message("注销会员", record_to_check("会员列表", "该会员是否还在"), outcome.error), MessageError);
    return refresh_member_list();
  }
  // The reason is picked in order: no connection, then Gone as the member-gone text, then the
  // store's own error.
  if (outcome.result != members::WriteResult::Done)
    return tell(with_reason("抱歉，删除数据失败！", !conn                                             ? kNoConnectionReason
                                                   : outcome.result == members::WriteResult::Gone ? QString(members::kMemberGoneReason)
                                                                                                  : outcome.error),
                MessageError);
  tell("删除数据成功", MessageInformation);
  refresh_member_list();
  propose_card_number();
}

void MembersPage::show_redemptions(bool own) {
  QTableView* redemptions = ui->会员_积分兑换记录列表;
  // Swaps the lists: 会员_分组2 is shown and 会员_分组1 hidden until position 8 swaps them back through
  // show_member_list.
  ui->会员_分组2->show();
  ui->会员_分组1->hide();
  const ProgramState& s = state();
  db::Connection* conn = s.db_connection.get();
  // own reads the records of the card number now in the form's box, which on_members_row_selected
  // fills from the selected row; otherwise every record is read.
  if (own) {
    fill_list(redemptions, conn ? members::read_card_redemptions(*conn, ui->会员_卡号编辑框->text(), s.redemption_field_names)
                                : std::nullopt);
    list_set_column_width(redemptions, 2, 200);
  } else {
    fill_list(redemptions, conn ? members::read_all_redemptions(*conn, s.redemption_field_names) : std::nullopt);
  }
}

void MembersPage::show_member_list() {
  ui->会员_分组2->hide();
  ui->会员_分组1->show();
}

void MembersPage::on_members_row_selected(int row) {
  QTableView* list = member_list();
  // Rows run from 1 to list_row_count; anything else, such as an empty list after a card search,
  // leaves the form as it is.
  if (row < 1 || row > list_row_count(list)) return;
  const auto cell = [&](int column) { return list_cell(list, row, column); };
  // Columns 2 to 12 fill the form in turn: card number, name, gender, phone, birthday, id card,
  // visits, points, redeemed points, registration time, member type.
  ui->会员_卡号编辑框->setText(cell(2));
  ui->会员_姓名编辑框->setText(cell(3));
  ui->会员_性别组合框->setEditText(cell(4));
  ui->会员_手机编辑框->setText(cell(5));
  ui->会员_生日编辑框->setText(cell(6));
  ui->会员_身份证编辑框->setText(cell(7));
  ui->会员_消费次数编辑框->setText(cell(8));
  ui->会员_消费积分编辑框->setText(cell(9));
  ui->会员_已兑积分编辑框->setText(cell(10));
  ui->会员_注册时间编辑框->setText(cell(11));
  ui->会员_会员类型->setEditText(cell(12));
}

void MembersPage::on_members_search_clicked() {
  const QString refusal = search_refusal("查询的卡号", ui->会员_查询编辑框->text());
  // A refusal from search_refusal is shown as information and the list stays; otherwise the list
  // holds only members of the typed card number.
  if (!refusal.isEmpty()) return tell(refusal, MessageInformation);
  fill_member_list(members::MemberListing::OfCard, ui->会员_查询编辑框->text());
}

void MembersPage::on_members_search_entered() {
  clear_grey_hint(ui->会员_查询编辑框);
}

bool MembersPage::eventFilter(QObject* watched, QEvent* event) {
  // Focusing the search box clears its grey hint text; the event is still passed on, so the box
  // takes focus as usual.
  if (watched == ui->会员_查询编辑框 && event->type() == QEvent::FocusIn) on_members_search_entered();
  return QWidget::eventFilter(watched, event);
}

void MembersPage::on_members_sort_selected() {
  // Only data 1 and 2 exist; each listing's count updates the label.
  const int value = ui->会员_升降组合框->currentData().toInt();
  if (value == 1) show_member_count(fill_member_list(members::MemberListing::ByVisits));
  if (value == 2) show_member_count(fill_member_list(members::MemberListing::ByPoints));
}

void MembersPage::on_members_no_card_toggled() {
  // Written on each click, so the choice holds at the next load_members_page.
  write_ini_value("无卡", "无卡", ui->无卡_选择框->isChecked() ? "1" : "0", no_card_ini());
}

void MembersPage::on_members_read_card_clicked() {
  using namespace members;
  QString number;
  const CardResult r = read_member_card(&number);
  if (r == CardResult::NoCard) return tell("请放卡", MessageInformation);
  if (r == CardResult::Failed) return show_card_failure(false, {});
  beep_member_card();
  fill_member_list(members::MemberListing::OfCard, number);
  // selectRow takes Qt's 0-based row while the list helpers start at 1, so both mean the first
  // row; with no match, on_members_row_selected(1) returns because 1 exceeds the row count of 0.
  if (list_row_count(member_list()) > 0) member_list()->selectRow(0);
  on_members_row_selected(1);
}

void register_members_page() {
  // The first callback's new has no delete, since the page's Qt parent owns it; the other two find
  // the page through MembersPage::of and do nothing before it exists.
  register_main_page(MainPage::Members, {[](MainWindow& main) { new MembersPage(main); },
                                    [](MainWindow& main) {
                                      if (MembersPage* page = MembersPage::of(main)) page->load_members_page();
                                    },
                                    [](MainWindow& main) {
                                      if (MembersPage* page = MembersPage::of(main)) page->refresh_members_lists();
                                    }});
}
