#pragma once
#include <QWidget>

#include <cstdint>
#include <memory>

#include "backoffice/stores/member_store.h"
#include "core/shell/main_window.h"

class MainWindow;
class QTableView;
struct SelectedMember;

namespace Ui {
class MembersPage;
}

// The members page: its toolbar, the member form over the member and redemption lists (one shown
// at a time), the toolbar's actions, search, card reading and sorting. Lives in the page group 分组2.
class MembersPage : public QWidget {
  Q_OBJECT
 public:
  explicit MembersPage(MainWindow& main);
  ~MembersPage() override;

  // The page of the main window, null before it was created.
  static MembersPage* of(MainWindow& main);

  // Resets the form and refills the list each time the page is shown.
  void load_members_page();
  void load_member_types();
  // Refills the member list from the database and counts the members.
  void refresh_member_list();
  // After a window changed the member's stored card number or points: the list again, the member
  // still chosen and the form showing those stored figures (the other boxes keep what was typed).
  void show_member_changed(std::int64_t id);
  // The member list and the member types again from the database, the form as it is.
  void refresh_members_lists();

  void on_members_toolbar_clicked(int position);
  void on_members_search_clicked();
  void on_members_search_entered();
  void on_members_sort_selected();
  void on_members_row_selected(int row);
  void on_members_no_card_toggled();
  void on_members_read_card_clicked();

  Ui::MembersPage* form() const { return ui.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void add_member();
  void modify_member();
  void delete_member();
  void show_redemptions(bool own);
  void show_member_list();
  // The selected member's id (0 when no row is selected) and what its row shows.
  std::int64_t selected_member_id() const;
  SelectedMember selected_member() const;
  members::MemberValues form_values() const;
  void propose_card_number();
  void show_member_count(int count);
  int fill_member_list(members::MemberListing listing, const QString& card_number = {});
  QTableView* member_list() const;

  MainWindow& main_;
  std::unique_ptr<Ui::MembersPage> ui;
};

// Puts the members page into every main window made from now on (MainPage::Members in the page
// registry). The program calls it once at start-up, before the main window is made.
void register_members_page();
