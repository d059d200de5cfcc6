/*
 * Runs the shift handover page: it lists the current user's open shift rows with their income,
 * expense and net totals, and hands the shift over. shown_ holds the totals last shown, or nothing
 * after a failed read, and the handover is made against those totals. A handover that reports
 * changed data reloads the list. A done or unknown handover reloads after its message, and a done
 * one also starts order recovery on the main window.
 */
#include "backoffice/ledger/shift_page.h"

#include "backoffice/ledger/ledger_lists.h"
#include "backoffice/ledger/ledger_pages.h"
#include "backoffice/stores/shift_handover.h"
#include "core/kit/list_view.h"
#include "core/shell/main_window.h"
#include "core/shell/message_window.h"
#include "core/state/program_clock.h"
#include "core/state/program_state.h"
#include "frontdesk/floor/floor_page.h"
#include "ui_ShiftPage.h"
#include "core/state/failure_text.h"

ShiftPage::ShiftPage(MainWindow& window)
    : ui(std::make_unique<Ui::ShiftPage>()) {
  ui->setupUi(this);
  list_ = ui->交班列表框;
  list_set_columns(list_, {{"流水", 110},
                           {"桌号", 100},
                           {"消费类型", 240},
                           {"收入", 100},
                           {"支出", 100},
                           {"操作员", 100},
                           {"时间", 140}});
  mount_page_form(window, MainPage::Shift, this);
  connect(ui->交班按钮, &QPushButton::clicked, this, &ShiftPage::on_shift_handover_clicked);
}

ShiftPage::~ShiftPage() = default;

void ShiftPage::load() {
  ui->交班_用户标签->setText("欢迎 【" + state().current_user_name + "】 用户归来");
  fill();
}

bool ShiftPage::fill(bool quietly) {
  const ProgramState& s = state();
  db::Connection* conn = s.db_connection.get();
  const auto totals =
      fill_shift_list(conn ? read_open_shift(*conn, s.current_user_name, s.shift_field_names) : std::nullopt, list_);
  if (!totals) {
    // An empty list the query did not read is not "nothing to hand over".
    shown_.reset();
    // quietly suppresses only the message; shown_ is cleared either way.
    if (!quietly) show_message(with_reason(kListQueryFailed, failure_reason(s.db_connection.get())), MessageError, s.skin_picture);
    return false;
  }
  // Kept so that the handover below works on exactly the totals on screen.
  shown_ = *totals;
  ui->交班_标签->setText(shift_totals_text(*shown_));
  return true;
}

void ShiftPage::on_shift_handover_clicked() {
  const ProgramState& s = state();
  if (!shown_) {
    // Nothing was shown to hand over: the list is read again for the operator to check first.
    const bool read = fill(true);
    // Even a successful re-read is reported as an error, so the operator checks the new list and
    // clicks again.
    show_message(read ? kHandoverChanged
                      : with_reason(kHandoverFailed, kHandoverListUnread + failure_reason(s.db_connection.get())),
                 MessageError, s.skin_picture);
    return;
  }
  HandoverResult result;
  // Stands for a missing connection, with the status left at the default of HandoverResult.
  result.error = kNoConnectionReason;
  if (s.db_connection) result = hand_over_shift(*s.db_connection, s.current_user_name, *shown_, program_now());
  // On Changed the list is read again before the message, and that read shows its own message if
  // it fails.
  if (result.status == HandoverStatus::Changed) fill();
  const bool done = result.status == HandoverStatus::Done;
  show_message(result.message(), done ? MessageInformation : MessageError, s.skin_picture);
  // A safe moment: the goods of orders that no terminal can finish any more go back to stock.
  if (MainWindow* window = main_window(); done && window) start_order_recovery(*window);
  // Unknown reloads too, so the page shows what the database holds after the attempt.
  if (done || result.status == HandoverStatus::Unknown) fill();
}
