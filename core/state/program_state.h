#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "core/database/db.h"
#include "core/state/settings_record.h"

class CardReader;
enum class CardReaderState : int;

// The part of the program state that belongs to a higher layer (front desk, back office).
// Core keeps it without knowing its fields, so a change there does not rebuild core.
struct SubsystemState {
  virtual ~SubsystemState() = default;
};

// Everything of the main program that lives longer than one handler call. One instance,
// made by init_statics at start and released by free_statics at the end. Core's own fields
// are here; the front desk's and the back office's are in their own structs (front_desk_state(),
// back_office_state()), made on first use and owned by this instance.
struct ProgramState {
  // Connection and operator.
  std::unique_ptr<db::Connection> db_connection;  // null while none is open
  QString mysql_server_version;
  QString current_user_name;
  QString current_user_role;
  std::int64_t current_user_id = 0;
  QString current_user_area;
  QStringList user_permissions;

  // Login window.
  int failed_login_count = 0;
  QStringList saved_accounts;
  int saved_account_index = 0;

  // Message box and skin.
  QByteArray skin_picture;
  int message_type = 0;
  QString message_text;
  QByteArray message_picture;

  // Main window: settings, prices, list-field name arrays, clock and change counter.
  SettingsRecord settings_row;
  PriceTriple period_prices;
  QStringList shift_field_names;
  QStringList drink_detail_field_names;
  QStringList member_field_names;
  QStringList goods_field_names;
  QStringList journal_field_names;
  QStringList redemption_field_names;
  QStringList bill_field_names;
  QStringList category_field_names;
  QStringList hotpot_field_names;
  int minute_counter = 0;
  QString refresh_marker_seen;

  // Prize draw (the wheel's speed only paces the animation).
  float lottery_speed = 0;
  int lottery_prize = 0;
  int lottery_wheel_position = 0;

  // Workers.
  int card_reader_handle = 0;
  CardReaderState card_reader_state{};  // Loading until the start-up worker reports (card_reader_calls.h)
  std::shared_ptr<CardReader> card_reader;  // null until first used (card_reader_calls.h)

  // Owned here, typed by their own layer.
  std::unique_ptr<SubsystemState> shell;  // the windows' pictures (shell_state.h)
  std::unique_ptr<SubsystemState> front_desk;
  std::unique_ptr<SubsystemState> back_office;
};

// The one instance; init_statics must have run.
ProgramState& state();
bool state_exists();

// Creates the program state with its empty lists.
void init_statics();
// Releases the state.
void free_statics();
