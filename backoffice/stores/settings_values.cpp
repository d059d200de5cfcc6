/*
 * Converts between the stored texts of the 设置 row and the window's SettingsValues, and decides
 * what may be saved. fields_of turns values into one field list per column and values_of turns
 * such lists back into values. written_columns sets the column order and separators that
 * composing, joining and the column-wide checks all share. check_fields produces refusals.
 * settings_to_save runs it repeatedly, putting each refused field back to its opened value until
 * nothing more changes.
 */
#include "backoffice/stores/settings_values.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/state/settings_store.h"
#include "gbk.h"
#include "stored_text.h"
#include "money.h"

namespace {

const char* const kYes = "是";
const char* const kNo = "否";

QString yes_no(bool on) { return on ? kYes : kNo; }

// The written columns of the row, each split into its fields (one field for a plain column).
using RowFields = QHash<QString, QStringList>;

// A written column and the separator of its fields (none: one field).
struct ColumnShape {
  const char* column;
  const char* separator;
};
// An empty separator marks a single-field column. The order here is the order of
// compose_settings_values' output and of the column-wide refusals. A column added here also needs
// entries in fields_of, values_of and stored_columns.
const std::vector<ColumnShape>& written_columns() {
  static const std::vector<ColumnShape> columns = {
      {"设置限时", ""}, {"帮助提示", ""}, {"店名", ""},     {"其他价格", "-"}, {"押金", ""},     {"餐具", ""},
      {"中午价格", "-"}, {"晚上价格", "-"}, {"循环时间", ""}, {"中午时间", "-"}, {"晚上时间", "-"}, {"联系电话", ""},
      {"qq号码", ""},   {"托盘提示", ""}, {"积分", ""},     {"邮件", "|"},     {"模板", ""},     {"打印", "|"},
      {"无限库存", ""}, {"二消模板", ""}, {"锅底", "|"},     {"新版提示", ""},  {"抽奖", "|"},
  };
  return columns;
}

QStringList fields(const PriceTriple& p) { return {p.elder, p.adult, p.child}; }
QStringList fields(const BandHours& h) { return {h.start, h.end}; }
// Each ReceiptCopies becomes a switch followed by a count, so 打印 has six fields: copies(0/2/4) in
// values_of and parts 1, 3 and 5 in check_fields depend on this.
QStringList fields(const ReceiptCopies& r) { return {yes_no(r.print), r.copies}; }

RowFields fields_of(const SettingsValues& v) {
  const GeneralSettings& g = v.general;
  const MailSettings& m = v.mail;
  const PrintSettings& p = v.print;
  const LotterySettings& l = v.lottery;
  return {
      {"设置限时", {g.设置限时}},
      {"帮助提示", {yes_no(g.帮助提示)}},
      {"店名", {g.店名}},
      {"其他价格", fields(g.其他价格)},
      {"押金", {g.押金}},
      {"餐具", {g.餐具}},
      {"中午价格", fields(g.中午价格)},
      {"晚上价格", fields(g.晚上价格)},
      {"循环时间", {yes_no(g.循环时间)}},
      {"中午时间", fields(g.中午时间)},
      {"晚上时间", fields(g.晚上时间)},
      {"联系电话", {g.联系电话}},
      {"qq号码", {g.qq号码}},
      {"托盘提示", {yes_no(g.托盘提示)}},
      {"积分", {g.积分}},
      {"邮件", {m.邮箱, m.端口, m.账号, m.密码, m.接收人, m.标题, m.时间, yes_no(m.开启), yes_no(m.库存), yes_no(m.账单)}},
      {"模板", {v.templates.模板}},
      {"打印", fields(p.结算) + fields(p.二消) + fields(p.清台)},
      {"无限库存", {yes_no(g.无限库存)}},
      {"二消模板", {v.templates.二消模板}},
      {"锅底", {g.锅底金额, yes_no(g.一桌一锅底)}},
      {"新版提示", {yes_no(g.新版提示)}},
      {"抽奖", {l.不希望, l.计数, l.希望}},
  };
}

// The values the fields stand for; every column of `written_columns` is there with all its fields.
SettingsValues values_of(const RowFields& f) {
  // A missing column or part reads as an empty QString, so a short field list gives empty texts,
  // and on() is false for those fields.
  auto text = [&](const char* column, int part = 0) { return f.value(column).value(part); };
  auto on = [&](const char* column, int part = 0) { return text(column, part) == kYes; };
  auto prices = [&](const char* column) { return PriceTriple{text(column, 0), text(column, 1), text(column, 2)}; };
  auto hours = [&](const char* column) { return BandHours{text(column, 0), text(column, 1)}; };
  auto copies = [&](int first) { return ReceiptCopies{on("打印", first), text("打印", first + 1)}; };
  SettingsValues v;
  GeneralSettings& g = v.general;
  g.店名 = text("店名");
  g.联系电话 = text("联系电话");
  g.qq号码 = text("qq号码");
  g.设置限时 = text("设置限时");
  g.押金 = text("押金");
  g.餐具 = text("餐具");
  g.积分 = text("积分");
  g.锅底金额 = text("锅底", 0);
  g.一桌一锅底 = on("锅底", 1);
  g.帮助提示 = on("帮助提示");
  g.无限库存 = on("无限库存");
  g.新版提示 = on("新版提示");
  g.托盘提示 = on("托盘提示");
  g.循环时间 = on("循环时间");
  g.其他价格 = prices("其他价格");
  g.中午价格 = prices("中午价格");
  g.晚上价格 = prices("晚上价格");
  g.中午时间 = hours("中午时间");
  g.晚上时间 = hours("晚上时间");
  v.mail = {text("邮件", 0), text("邮件", 1), text("邮件", 2), text("邮件", 3), text("邮件", 4),
            text("邮件", 5), text("邮件", 6), on("邮件", 7),    on("邮件", 8),    on("邮件", 9)};
  v.print = {copies(0), copies(2), copies(4)};
  v.templates = {text("模板"), text("二消模板")};
  v.lottery = {text("抽奖", 0), text("抽奖", 1), text("抽奖", 2)};
  return v;
}

// The stored text of each written column.
QHash<QString, QString> stored_columns(const SettingsRecord& row) {
  // 设置限时 is stored as a number and becomes text here. 锅底 is cut to its first two fields as
  // hotpot_setting_fields fills them, so it has exactly the fields the window edits.
  return {{"设置限时", QString::number(row.设置限时)},
          {"帮助提示", row.帮助提示},
          {"店名", row.店名},
          {"其他价格", row.其他价格},
          {"押金", row.押金},
          {"餐具", row.餐具},
          {"中午价格", row.中午价格},
          {"晚上价格", row.晚上价格},
          {"循环时间", row.循环时间},
          {"中午时间", row.中午时间},
          {"晚上时间", row.晚上时间},
          {"联系电话", row.联系电话},
          {"qq号码", row.qq号码},
          {"托盘提示", row.托盘提示},
          {"积分", row.积分},
          {"邮件", row.邮件},
          {"模板", row.模板},
          {"打印", row.打印},
          {"无限库存", row.无限库存},
          {"二消模板", row.二消模板},
          {"锅底", hotpot_setting_fields(row.锅底).mid(0, 2).join('|')},
          {"新版提示", row.新版提示},
          {"抽奖", row.抽奖}};
}

QStringList split_column(const QString& value, const char* separator) {
  // For example, "10-20-5" split by "-" gives three fields, while a column with no separator stays
  // one field even if it contains "-".
  return *separator ? value.split(QString::fromUtf8(separator)) : QStringList{value};
}

QString joined(const RowFields& f, const ColumnShape& shape) {
  return f.value(shape.column).join(QString::fromUtf8(shape.separator));
}

// The pattern allows at most ten digits and no sign, so toLongLong cannot overflow and negatives
// are refused. Leading zeros pass: "00023" is 23, which is inside 0..23.
bool whole_number_in(const QString& text, qint64 low, qint64 high) {
  static const QRegularExpression digits("^[0-9]{1,10}$");
  if (!digits.match(text).hasMatch()) return false;
  const qint64 n = text.toLongLong();
  return n >= low && n <= high;
}

bool is_integer(const QString& text) {
  // A leading minus is allowed, so -1, the value for "not set", passes; at most nine digits.
  static const QRegularExpression integer("^-?[0-9]{1,9}$");
  return integer.match(text).hasMatch();
}

bool is_clock_time(const QString& text) {
  // Only two-digit 24-hour HH:MM:SS passes: "22:00:00" passes, while "9:00:00" and "24:00:00" are
  // refused.
  static const QRegularExpression time("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$");
  return time.match(text).hasMatch();
}

std::vector<SettingsField> every_field(const RowFields& f, const QString& column) {
  std::vector<SettingsField> all;
  for (int i = 0; i < f.value(column).size(); ++i) all.push_back({column, i});
  return all;
}

// A single-field check refuses just that field. The GBK and length checks at the end refuse every
// field of the column, since the stored value is the whole joined text.
std::vector<SettingsRefusal> check_fields(const RowFields& f, const ColumnLimits& limits) {
  std::vector<SettingsRefusal> refused;
  auto text = [&](const SettingsField& field) { return f.value(field.column).value(field.part); };
  auto refuse = [&](const SettingsField& field, const QString& message) { refused.push_back({{field}, message}); };
  // The upper bound is the largest signed 32-bit value.
  if (!whole_number_in(text({"设置限时"}), 0, 2147483647)) refuse({"设置限时"}, "设置限时请填写不小于0的整数（分钟）");
  const std::vector<std::pair<SettingsField, const char*>> amounts = {
      {{"押金"}, "押金"},
      {{"餐具"}, "餐具"},
      {{"锅底", 0}, "锅底金额"},
      {{"积分"}, "每积分金额"},
      {{"其他价格", 0}, "正常时段老人价格"},
      {{"其他价格", 1}, "正常时段成人价格"},
      {{"其他价格", 2}, "正常时段儿童价格"}};
  for (const auto& [field, name] : amounts)
    if (!typed_amount(text(field))) refuse(field, amount_refusal(name));
  // The band prices and hours are checked only while the bands are in use; otherwise they are
  // saved as typed.
  if (text({"循环时间"}) == kYes) {
    const std::vector<std::pair<QString, const char*>> bands = {{"中午价格", "中午时段"}, {"晚上价格", "夜晚时段"}};
    const QStringList who = {"老人", "成人", "儿童"};
    for (const auto& [column, band] : bands)
      for (int i = 0; i < 3; ++i)
        if (!typed_amount(text({column, i}))) refuse({column, i}, amount_refusal(band + who[i] + "价格"));
    const std::vector<std::pair<SettingsField, const char*>> hours = {{{"中午时间", 0}, "中午时段开始"},
                                                                      {{"中午时间", 1}, "中午时段结束"},
                                                                      {{"晚上时间", 0}, "夜晚时段开始"},
                                                                      {{"晚上时间", 1}, "夜晚时段结束"}};
    for (const auto& [field, name] : hours)
      if (!whole_number_in(text(field), 0, 23)) refuse(field, QString(name) + "请填写0到23的整点");
  }
  const std::vector<std::pair<SettingsField, const char*>> copies = {
      {{"打印", 1}, "结算后打印张数"}, {{"打印", 3}, "二次消费后打印张数"}, {{"打印", 5}, "清台后打印张数"}};
  for (const auto& [field, name] : copies)
    if (!whole_number_in(text(field), 0, 99)) refuse(field, QString(name) + "请填写0到99的整数");
  const std::vector<std::pair<SettingsField, const char*>> listed = {
      {{"邮件", 0}, "使用邮箱"},         {{"邮件", 1}, "服务器端口"}, {{"邮件", 2}, "邮箱账号"},
      {{"邮件", 3}, "邮箱密码"},         {{"邮件", 4}, "接收人邮箱账号"}, {{"邮件", 5}, "发送标题"},
      {{"邮件", 6}, "发送时间"},         {{"抽奖", 0}, "不希望出现的大奖"}, {{"抽奖", 1}, "大奖次数"},
      {{"抽奖", 2}, "希望出现的大奖"}};
  // A "|" inside a field would split into extra fields when the composite is read back, shifting
  // every later field.
  for (const auto& [field, name] : listed)
    if (text(field).contains('|')) refuse(field, QString(name) + "不能含有“|”");
  // The port and send time matter only while the mail is switched on, so they are checked only
  // then.
  if (text({"邮件", 7}) == kYes) {
    if (!whole_number_in(text({"邮件", 1}), 1, 65535)) refuse({"邮件", 1}, "服务器端口请填写1到65535的整数");
    if (!is_clock_time(text({"邮件", 6}))) refuse({"邮件", 6}, "发送时间请写成 时:分:秒，如 22:00:00");
  }
  if (!is_integer(text({"抽奖", 1}))) refuse({"抽奖", 1}, "大奖次数请填写整数（不设置可填 -1）");
  // What the column holds as a whole: every field of it keeps its stored value.
  for (const ColumnShape& shape : written_columns()) {
    const QString value = joined(f, shape);
    // A value that cannot be encoded in GBK is refused once, and its length is not checked.
    if (!gbk::holds(value)) {
      refused.push_back({every_field(f, shape.column), unstorable_message(shape.column, value)});
      continue;
    }
    const auto limit = limits.find(shape.column);
    // With no limit for the column (for example, when the limits could not be read), only GBK
    // encodability is checked.
    if (limit == limits.end()) continue;
    // Both limits apply: the character count, and the byte count of the GBK encoding.
    if (value.size() > limit->characters || gbk::byte_length(value) > limit->bytes)
      refused.push_back({every_field(f, shape.column), too_long_message(shape.column, limit->characters)});
  }
  return refused;
}

}  // namespace

// The fields start at the page defaults. A stored column replaces them only when it splits into at
// least as many fields, and extra fields are dropped. For example, 中午价格 "10-20" keeps the defaults
// "0","","", while "10-20-5-8" gives "10","20","5".
SettingsValues settings_values_of(const SettingsRecord& row) {
  RowFields shown = fields_of(SettingsValues{});
  const QHash<QString, QString> stored = stored_columns(row);
  for (const ColumnShape& shape : written_columns()) {
    QStringList& defaults = shown[shape.column];
    const QStringList parts = split_column(stored.value(shape.column), shape.separator);
    if (parts.size() >= defaults.size()) defaults = parts.mid(0, defaults.size());
  }
  return values_of(shown);
}

QString template_for_edit(const QString& stored) {
  QString t = stored;
  return t.replace("\r\n", "\n");
}

// Converting to "\n" first keeps existing CR LF from becoming CR CR LF: "a\r\nb" gives "a\nb" and
// then "a\r\nb" again.
QString template_for_storage(const QString& edited) {
  QString t = template_for_edit(edited);
  return t.replace("\n", "\r\n");
}

SettingsColumnValues compose_settings_values(const SettingsValues& values) {
  const RowFields f = fields_of(values);
  SettingsColumnValues columns;
  // One pair per written column, in written_columns order, each joined with its separator.
  for (const ColumnShape& shape : written_columns()) columns.emplace_back(shape.column, joined(f, shape));
  return columns;
}

std::vector<SettingsRefusal> check_settings_values(const SettingsValues& values, const ColumnLimits& limits) {
  return check_fields(fields_of(values), limits);
}

SettingsToSave settings_to_save(const SettingsValues& edited, const SettingsValues& opened, const ColumnLimits& limits) {
  RowFields out = fields_of(edited);
  const RowFields stored = fields_of(opened);
  std::vector<SettingsRefusal> refused;
  // A field taken back can make its column refusable in turn (a composite too long); a value
  // already at its stored text is kept as stored and not taken back again.
  for (int round = 0; round < 3; ++round) {
    bool changed = false;
    // Each round re-checks the current output. The refused fields come from check_fields over the
    // lists fields_of builds, so every part index exists in `out`.
    for (SettingsRefusal& refusal : check_fields(out, limits)) {
      bool edited_here = false;
      for (const SettingsField& field : refusal.fields) {
        QString& now = out[field.column][field.part];
        // The value the window was opened with, which may itself be invalid.
        const QString before = stored.value(field.column).value(field.part);
        // A field already holding its opened value is left alone; this keeps a stored bad value
        // from being "reverted" again in every round.
        if (now != before) {
          now = before;
          edited_here = true;
        }
      }
      // The same check gives the same message in later rounds, so each message is reported once.
      const bool named = std::any_of(refused.begin(), refused.end(),
                                     [&](const SettingsRefusal& r) { return r.message == refusal.message; });
      // In round 0 every refusal is reported, even one whose fields already held their opened
      // values. Later rounds report only refusals that reverted something, such as a column made
      // too long by a revert.
      if (!named && (edited_here || round == 0)) refused.push_back(std::move(refusal));
      changed = changed || edited_here;
    }
    // Stops once a round reverts nothing, and after three rounds at most.
    if (!changed) break;
  }
  return {values_of(out), std::move(refused)};
}

QString refused_settings_message(const std::vector<SettingsRefusal>& refused) {
  QStringList lines{"下列设置填写有误，没有保存，仍为原来的值（其余设置已保存）："};
  for (const SettingsRefusal& r : refused) lines << r.message;
  // Lines are joined with CR LF, starting with the heading line.
  return lines.join("\r\n");
}
