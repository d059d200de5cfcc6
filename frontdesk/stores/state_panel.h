#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/database/db.h"

// The floor's state panel: the clicked table with its open bill, read once per click, and the
// texts the panel shows for it.

struct PanelData {
  QString id;  // 编号
  QString name, serial, open_time, state;
  std::optional<db::Row> bill;  // the bill of the serial, none for a free table
};

// The table and its bill. nullopt (and *error) when a query failed or the table is gone.
std::optional<PanelData> read_panel_data(db::Connection& conn, long long table_id, QString* error = nullptr);

struct PanelTexts {
  QString serial, name, state, open_time, minutes;  // minutes: "31分", empty for a free table
  QString drinks, deposit, tableware, persons_amount, hotpot;  // "%.2f"
  QString elder, adult, child;                                 // "2 人", "0 人" when empty
  QString total;                                               // the five amounts added, exactly
};
PanelTexts panel_texts(const PanelData& data, const QDateTime& now);
