#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/state/settings_record.h"

// The settings window's values without its widgets: each control by its objectName, an edit box
// by its text (templates with CR LF, as stored), a check box by "是" or "否".
using SettingsFormTexts = QHash<QString, QString>;

// The columns of 设置 written by the window, in the order they are written, with their values.
using SettingsColumnValues = std::vector<std::pair<QString, QString>>;

// The column values the controls stand for: composites joined by "-" or "|".
SettingsColumnValues compose_settings_values(const SettingsFormTexts& form);

// What showing the row puts into the controls: only the controls of a composite that has enough
// fields; the others keep what they hold.
struct ShownSettings {
  SettingsFormTexts texts;
  bool period_boxes_enabled = false;         // the ten noon and evening boxes
  bool hotpot_fee_enabled = true;            // one base per table: the fee box is open
};
ShownSettings shown_settings_values(const SettingsRecord& row);

// The noon and evening boxes that 循环价格 enables.
const QStringList& period_price_boxes();

// Templates are stored with CR LF; an edit box works with "\n".
QString template_for_edit(const QString& stored);
QString template_for_storage(const QString& edited);

// The most a column holds: characters and GBK bytes.
struct ColumnLimit {
  qint64 characters = 0;
  qint64 bytes = 0;
};
using ColumnLimits = QHash<QString, ColumnLimit>;

// A value that must not be saved: the controls that keep their stored value and the message
// naming the field.
struct SettingsRefusal {
  QStringList controls;
  QString message;
};
// Every value that must not be saved, in the order of the pages.
std::vector<SettingsRefusal> check_settings_values(const SettingsFormTexts& form, const ColumnLimits& limits);

// What closing the window writes: the edited form with each refused control back at the value it
// was opened with (the stored one), and the refusals to name.
struct SettingsToSave {
  SettingsFormTexts form;
  std::vector<SettingsRefusal> refused;
};
SettingsToSave settings_to_save(const SettingsFormTexts& edited, const SettingsFormTexts& opened,
                                const ColumnLimits& limits);

// One message naming every refused field, each on its own line.
QString refused_settings_message(const std::vector<SettingsRefusal>& refused);
