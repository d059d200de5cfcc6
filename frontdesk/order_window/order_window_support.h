/*
 * Constants for the two consumption modes, as compared with settings_row.消费模式, and helpers for the
 * program's database connection (null when there is none) and for error and information messages
 * in the current skin.
 */
#pragma once
#include <QString>

#include "core/database/db.h"
#include "core/shell/message_window.h"
#include "core/state/failure_text.h"
#include "core/state/program_state.h"

// Small shared pieces of the order window's source files.

inline const QString kPayAfter = QStringLiteral("后结算");
inline const QString kPayFirst = QStringLiteral("先结算");

inline db::Connection* order_connection() { return state().db_connection.get(); }
inline void order_error(const QString& text) { show_message(text, MessageError, state().skin_picture); }
inline void order_information(const QString& text) { show_message(text, MessageInformation, state().skin_picture); }
