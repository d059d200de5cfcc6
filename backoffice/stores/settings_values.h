#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "core/state/settings_record.h"

// The settings window's pages each edit a part of the 设置 row (id 1). Texts stand as typed (the
// checks below say what may be saved); a switch is "是" or "否" in the row.

inline bool operator==(const PriceTriple& a, const PriceTriple& b) {
  return a.elder == b.elder && a.adult == b.adult && a.child == b.child;
}

// 基本设置: the shop, the money boxes, the switches and the band prices.
struct BandHours {
  QString start;
  QString end;
  bool operator==(const BandHours&) const = default;
};
struct GeneralSettings {
  QString 店名;
  QString 联系电话;
  QString qq号码;
  QString 设置限时;
  QString 押金;
  QString 餐具;
  QString 积分;
  QString 锅底金额;            // 锅底, field 1
  bool 一桌一锅底 = true;      // 锅底, field 2: one base per table, the fee box open
  bool 帮助提示 = false;
  bool 无限库存 = false;
  bool 新版提示 = false;
  bool 托盘提示 = false;
  bool 循环时间 = false;       // the noon and evening bands are in use
  PriceTriple 其他价格{"0", "", ""};
  PriceTriple 中午价格{"0", "", ""};
  PriceTriple 晚上价格{"0", "", ""};
  BandHours 中午时间;
  BandHours 晚上时间;
  bool operator==(const GeneralSettings&) const = default;
};

// 发送信息: the daily report mail (邮件, ten fields joined by "|").
struct MailSettings {
  QString 邮箱;
  QString 端口;
  QString 账号;
  QString 密码;
  QString 接收人;
  QString 标题;
  QString 时间;
  bool 开启 = false;
  bool 库存 = false;
  bool 账单 = false;
  bool operator==(const MailSettings&) const = default;
};

// 打印设置: whether and how many receipts after checkout, second payment and clearing (打印).
struct ReceiptCopies {
  bool print = false;
  QString copies = "1";
  bool operator==(const ReceiptCopies&) const = default;
};
struct PrintSettings {
  ReceiptCopies 结算;
  ReceiptCopies 二消;
  ReceiptCopies 清台;
  bool operator==(const PrintSettings&) const = default;
};

// 打印模板: the receipt templates as stored (CR LF).
struct TemplateSettings {
  QString 模板;
  QString 二消模板;
  bool operator==(const TemplateSettings&) const = default;
};

// 抽奖设置: the prize draw's steering (抽奖, three fields joined by "|").
struct LotterySettings {
  QString 不希望;
  QString 计数 = "-1";
  QString 希望;
  bool operator==(const LotterySettings&) const = default;
};

// Everything the window writes into the row.
struct SettingsValues {
  GeneralSettings general;
  MailSettings mail;
  PrintSettings print;
  TemplateSettings templates;
  LotterySettings lottery;
  bool operator==(const SettingsValues&) const = default;
};

// The stored row as the pages show it: a composite with too few fields leaves the page's defaults
// in the fields it cannot fill (锅底 reads its missing fields as the order window does).
SettingsValues settings_values_of(const SettingsRecord& row);

// The columns of 设置 written by the window, in the order they are written, with their values.
using SettingsColumnValues = std::vector<std::pair<QString, QString>>;

// The column values the pages stand for: composites joined by "-" or "|".
SettingsColumnValues compose_settings_values(const SettingsValues& values);

// Templates are stored with CR LF; an edit box works with "\n".
QString template_for_edit(const QString& stored);
QString template_for_storage(const QString& edited);

// The most a column holds: characters and GBK bytes.
struct ColumnLimit {
  qint64 characters = 0;
  qint64 bytes = 0;
};
using ColumnLimits = QHash<QString, ColumnLimit>;

// One field of the row: a column and, in a composite, the field's place in it (from 0).
struct SettingsField {
  QString column;
  int part = 0;
  bool operator==(const SettingsField&) const = default;
};

// A value that must not be saved: the fields that keep their stored value and the message naming it.
struct SettingsRefusal {
  std::vector<SettingsField> fields;
  QString message;
};
// Every value that must not be saved, in the order of the pages.
std::vector<SettingsRefusal> check_settings_values(const SettingsValues& values, const ColumnLimits& limits);

// What closing the window writes: the edited values with each refused field back at the value it
// was opened with (the stored one), and the refusals to name.
struct SettingsToSave {
  SettingsValues values;
  std::vector<SettingsRefusal> refused;
};
SettingsToSave settings_to_save(const SettingsValues& edited, const SettingsValues& opened, const ColumnLimits& limits);

// One message naming every refused field, each on its own line.
QString refused_settings_message(const std::vector<SettingsRefusal>& refused);
