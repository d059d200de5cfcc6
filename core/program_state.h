#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "database/db.h"
#include "kit/picture_group.h"
#include "locks.h"
#include "settings_record.h"

// Everything of the main program that lives longer than one handler call. One instance,
// made by init_statics at start and released by free_statics at the end.
struct ProgramState {
  std::unique_ptr<db::Connection> db_connection;  // null while none is open
  QString current_user_name;
  QString current_user_role;
  std::int64_t current_user_id = 0;
  QString current_user_area;
  QStringList user_permissions;
  int failed_login_count = 0;
  QByteArray skin_picture;
  int message_type = 0;
  QString message_text;
  QByteArray message_picture;
  QStringList shift_field_names;
  QString selected_table_id;
  QString admin_table_id;
  QString admin_area;
  std::unique_ptr<PictureGroup> main_image_list;
  SettingsRecord settings_row;
  float lottery_speed = 0;  // only paces the wheel animation
  int lottery_prize = 0;
  LockSlot card_reader_lock;
  int card_reader_handle = 0;
  QString floor_area;
  QStringList drink_detail_field_names;
  QStringList member_field_names;
  QStringList goods_field_names;
  QStringList journal_field_names;
  QStringList redemption_field_names;
  QStringList bill_field_names;
  QStringList category_field_names;
  PriceTriple period_prices;
  std::unique_ptr<PictureGroup> change_table_image_list;
  QStringList order_band_prices;
  QString order_elder_amount, order_elder_price, order_adult_amount, order_adult_price, order_child_amount,
      order_child_price, order_person_count, order_persons_amount, order_custom_deposit;
  QStringList order_hotpot_settings;
  int opened_elder_count = 0, opened_adult_count = 0, opened_child_count = 0, opened_person_count = 0;
  QString extra_elder_amount, extra_adult_amount, extra_child_amount, extra_tableware_amount, extra_deposit_amount,
      extra_hotpot_amount, extra_total_amount, extra_goods_amount, extra_persons_amount;
  int extra_adult_count = 0, extra_elder_count = 0, extra_child_count = 0;
  std::unique_ptr<PictureGroup> settings_image_list;
  int lottery_wheel_position = 0;
  std::unique_ptr<PictureGroup> points_image_list;
  QString selected_reward_goods_id;
  QString pad_result;
  QString detail_elder_price, detail_adult_price, detail_child_price;
  QStringList receipt_placeholders;
  QStringList hotpot_field_names;
  QString second_pay_member_visits, second_pay_member_id;
  int minute_counter = 0;
  LockSlot trim_lock;
  QString refresh_marker_seen;
  LockSlot mail_lock;
  QString checkout_member_id, checkout_member_visits;
  std::unique_ptr<PictureGroup> login_image_list;
  QString mysql_server_version;
  QStringList saved_accounts;
  int saved_account_index = 0;
};

// The one instance; init_statics must have run.
ProgramState& state();
bool state_exists();

// Creates the program state with its empty lists, picture groups and lock slots.
void init_statics();
// Releases the state; a lock still held by a running worker stays with that worker.
void free_statics();

// The process entry of buffetpos: runs until the last window is gone.
int program_entry(int argc, char** argv);
