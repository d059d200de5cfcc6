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

QString joined(const SettingsFormTexts& form, const QStringList& controls, const QString& separator) {
  QStringList parts;
  for (const QString& c : controls) parts << form.value(c);
  return parts.join(separator);
}

const QStringList kNormalPrices = {"设置_正常老人编辑框", "设置_正常成人编辑框", "设置_正常儿童编辑框"};
const QStringList kNoonPrices = {"设置_中午老人编辑框", "设置_中午成人编辑框", "设置_中午儿童编辑框"};
const QStringList kEveningPrices = {"设置_夜晚老人编辑框", "设置_夜晚成人编辑框", "设置_夜晚儿童编辑框"};
const QStringList kNoonHours = {"设置_中午开始编辑框", "设置_中午结束编辑框"};
const QStringList kEveningHours = {"设置_夜晚开始编辑框", "设置_夜晚结束编辑框"};
const QStringList kMailFields = {"邮件_邮箱编辑框", "邮件_端口编辑框", "邮件_账号编辑框", "邮件_密码编辑框",
                                 "邮件_接收人编辑框", "邮件_标题编辑框", "邮件_时间编辑框", "邮件_开启选择框",
                                 "邮件_库存选择框", "邮件_账单选择框"};
const QStringList kPrintFields = {"打印_开启选择框",     "打印_页数编辑框",     "二消打印_开启选择框",
                                  "打印_二消页数编辑框", "清台打印_开启选择框", "打印_清台页数编辑框"};
const QStringList kHotpotFields = {"设置_锅底编辑框", "设置锅底选择框"};
const QStringList kLotteryFields = {"不希望编辑框", "计数编辑框", "希望编辑框"};

// Column, then the controls it is made of and their separator (one control: no separator).
struct ColumnSource {
  const char* column;
  QStringList controls;
  const char* separator;
};
const std::vector<ColumnSource>& column_sources() {
  static const std::vector<ColumnSource> sources = {
      {"设置限时", {"设置_限时编辑框"}, ""},      {"帮助提示", {"设置_帮助选择框"}, ""},
      {"店名", {"设置_店名编辑框"}, ""},          {"其他价格", kNormalPrices, "-"},
      {"押金", {"设置_押金编辑框"}, ""},          {"餐具", {"设置_餐具编辑框"}, ""},
      {"中午价格", kNoonPrices, "-"},             {"晚上价格", kEveningPrices, "-"},
      {"循环时间", {"设置_循环价格选择框"}, ""},  {"中午时间", kNoonHours, "-"},
      {"晚上时间", kEveningHours, "-"},           {"联系电话", {"设置_电话编辑框"}, ""},
      {"qq号码", {"设置_qq编辑框"}, ""},          {"托盘提示", {"设置_托盘选择框"}, ""},
      {"积分", {"设置_积分编辑框"}, ""},          {"邮件", kMailFields, "|"},
      {"模板", {"打印_模板编辑框"}, ""},          {"打印", kPrintFields, "|"},
      {"无限库存", {"开启无限库存选择框"}, ""},   {"二消模板", {"二消打印_模板编辑框"}, ""},
      {"锅底", kHotpotFields, "|"},               {"新版提示", {"设置_升级选择框"}, ""},
      {"抽奖", kLotteryFields, "|"},
  };
  return sources;
}

bool is_check_box(const QString& control) { return control.endsWith("选择框"); }
QString yes_no(bool on) { return on ? kYes : kNo; }

// Puts the fields of a composite into its controls when it has enough of them.
void show_fields(const QString& value, const QString& separator, const QStringList& controls,
                 SettingsFormTexts& texts) {
  const QStringList fields = value.split(separator);
  if (fields.size() < controls.size()) return;
  for (int i = 0; i < controls.size(); ++i)
    texts[controls[i]] = is_check_box(controls[i]) ? yes_no(fields[i] == kYes) : fields[i];
}

bool whole_number_in(const QString& text, qint64 low, qint64 high) {
  static const QRegularExpression digits("^[0-9]{1,10}$");
  if (!digits.match(text).hasMatch()) return false;
  const qint64 n = text.toLongLong();
  return n >= low && n <= high;
}

bool is_integer(const QString& text) {
  static const QRegularExpression integer("^-?[0-9]{1,9}$");
  return integer.match(text).hasMatch();
}

bool is_clock_time(const QString& text) {
  static const QRegularExpression time("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$");
  return time.match(text).hasMatch();
}

}  // namespace

const QStringList& period_price_boxes() {
  static const QStringList boxes = kNoonPrices + kNoonHours + kEveningPrices + kEveningHours;
  return boxes;
}

QString template_for_edit(const QString& stored) {
  QString t = stored;
  return t.replace("\r\n", "\n");
}

QString template_for_storage(const QString& edited) {
  QString t = template_for_edit(edited);
  return t.replace("\n", "\r\n");
}

SettingsColumnValues compose_settings_values(const SettingsFormTexts& form) {
  SettingsColumnValues values;
  for (const ColumnSource& s : column_sources()) values.emplace_back(s.column, joined(form, s.controls, s.separator));
  return values;
}

ShownSettings shown_settings_values(const SettingsRecord& row) {
  ShownSettings shown;
  SettingsFormTexts& t = shown.texts;
  t["设置_店名编辑框"] = row.店名;
  t["设置_电话编辑框"] = row.联系电话;
  t["设置_qq编辑框"] = row.qq号码;
  t["设置_押金编辑框"] = row.押金;
  t["设置_餐具编辑框"] = row.餐具;
  t["设置_积分编辑框"] = row.积分;
  t["打印_模板编辑框"] = row.模板;
  t["二消打印_模板编辑框"] = row.二消模板;
  t["设置_限时编辑框"] = QString::number(row.设置限时);
  t["设置_升级选择框"] = yes_no(row.新版提示 == kYes);
  t["开启无限库存选择框"] = yes_no(row.无限库存 == kYes);
  t["设置_托盘选择框"] = yes_no(row.托盘提示 == kYes);
  t["设置_帮助选择框"] = yes_no(row.帮助提示 == kYes);
  t["设置_循环价格选择框"] = yes_no(row.循环时间 == kYes);
  shown.period_boxes_enabled = row.循环时间 == kYes;
  show_fields(row.其他价格, "-", kNormalPrices, t);
  show_fields(row.中午价格, "-", kNoonPrices, t);
  show_fields(row.晚上价格, "-", kEveningPrices, t);
  show_fields(row.中午时间, "-", kNoonHours, t);
  show_fields(row.晚上时间, "-", kEveningHours, t);
  show_fields(row.打印, "|", kPrintFields, t);
  show_fields(row.邮件, "|", kMailFields, t);
  show_fields(row.抽奖, "|", kLotteryFields, t);
  const QStringList hotpot = hotpot_setting_fields(row.锅底);
  t["设置_锅底编辑框"] = hotpot[0];
  t["设置锅底选择框"] = yes_no(hotpot[1] == kYes);
  shown.hotpot_fee_enabled = hotpot[1] == kYes;
  return shown;
}

std::vector<SettingsRefusal> check_settings_values(const SettingsFormTexts& form, const ColumnLimits& limits) {
  std::vector<SettingsRefusal> refused;
  auto text = [&](const QString& c) { return form.value(c); };
  auto refuse = [&](const QStringList& controls, const QString& message) { refused.push_back({controls, message}); };
  if (!whole_number_in(text("设置_限时编辑框"), 0, 2147483647))
    refuse({"设置_限时编辑框"}, "设置限时请填写不小于0的整数（分钟）");
  const std::vector<std::pair<const char*, const char*>> amounts = {
      {"设置_押金编辑框", "押金"}, {"设置_餐具编辑框", "餐具"}, {"设置_锅底编辑框", "锅底金额"},
      {"设置_积分编辑框", "每积分金额"}, {"设置_正常老人编辑框", "正常时段老人价格"},
      {"设置_正常成人编辑框", "正常时段成人价格"}, {"设置_正常儿童编辑框", "正常时段儿童价格"}};
  for (const auto& [control, name] : amounts)
    if (!typed_amount(text(control))) refuse({control}, amount_refusal(name));
  if (text("设置_循环价格选择框") == kYes) {
    const std::vector<std::pair<QStringList, const char*>> bands = {{kNoonPrices, "中午时段"},
                                                                    {kEveningPrices, "夜晚时段"}};
    const QStringList who = {"老人", "成人", "儿童"};
    for (const auto& [controls, band] : bands)
      for (int i = 0; i < 3; ++i)
        if (!typed_amount(text(controls[i]))) refuse({controls[i]}, amount_refusal(band + who[i] + "价格"));
    const std::vector<std::pair<const char*, const char*>> hours = {
        {"设置_中午开始编辑框", "中午时段开始"}, {"设置_中午结束编辑框", "中午时段结束"},
        {"设置_夜晚开始编辑框", "夜晚时段开始"}, {"设置_夜晚结束编辑框", "夜晚时段结束"}};
    for (const auto& [control, name] : hours)
      if (!whole_number_in(text(control), 0, 23)) refuse({control}, QString(name) + "请填写0到23的整点");
  }
  const std::vector<std::pair<const char*, const char*>> copies = {{"打印_页数编辑框", "结算后打印张数"},
                                                                   {"打印_二消页数编辑框", "二次消费后打印张数"},
                                                                   {"打印_清台页数编辑框", "清台后打印张数"}};
  for (const auto& [control, name] : copies)
    if (!whole_number_in(text(control), 0, 99)) refuse({control}, QString(name) + "请填写0到99的整数");
  const std::vector<std::pair<const char*, const char*>> listed = {
      {"邮件_邮箱编辑框", "使用邮箱"},     {"邮件_端口编辑框", "服务器端口"}, {"邮件_账号编辑框", "邮箱账号"},
      {"邮件_密码编辑框", "邮箱密码"},     {"邮件_接收人编辑框", "接收人邮箱账号"},
      {"邮件_标题编辑框", "发送标题"},     {"邮件_时间编辑框", "发送时间"},
      {"不希望编辑框", "不希望出现的大奖"}, {"计数编辑框", "大奖次数"},        {"希望编辑框", "希望出现的大奖"}};
  for (const auto& [control, name] : listed)
    if (text(control).contains('|')) refuse({control}, QString(name) + "不能含有“|”");
  if (text("邮件_开启选择框") == kYes) {
    if (!whole_number_in(text("邮件_端口编辑框"), 1, 65535))
      refuse({"邮件_端口编辑框"}, "服务器端口请填写1到65535的整数");
    if (!is_clock_time(text("邮件_时间编辑框")))
      refuse({"邮件_时间编辑框"}, "发送时间请写成 时:分:秒，如 22:00:00");
  }
  if (!is_integer(text("计数编辑框"))) refuse({"计数编辑框"}, "大奖次数请填写整数（不设置可填 -1）");
  // What the column holds as a whole: every control of it keeps its stored value.
  for (const ColumnSource& source : column_sources()) {
    const QString value = joined(form, source.controls, source.separator);
    if (!gbk::holds(value)) {
      refuse(source.controls, unstorable_message(source.column, value));
      continue;
    }
    const auto limit = limits.find(source.column);
    if (limit == limits.end()) continue;
    if (value.size() > limit->characters || gbk::byte_length(value) > limit->bytes)
      refuse(source.controls, too_long_message(source.column, limit->characters));
  }
  return refused;
}

SettingsToSave settings_to_save(const SettingsFormTexts& edited, const SettingsFormTexts& opened,
                                const ColumnLimits& limits) {
  SettingsToSave out{edited, {}};
  // A control taken back can make its column refusable in turn (a composite too long); a value
  // already at its stored text is kept as stored and not taken back again.
  for (int round = 0; round < 3; ++round) {
    bool changed = false;
    for (SettingsRefusal& refusal : check_settings_values(out.form, limits)) {
      bool edited_here = false;
      for (const QString& control : refusal.controls)
        if (out.form.value(control) != opened.value(control)) {
          out.form[control] = opened.value(control);
          edited_here = true;
        }
      const bool named = std::any_of(out.refused.begin(), out.refused.end(),
                                     [&](const SettingsRefusal& r) { return r.message == refusal.message; });
      if (!named && (edited_here || round == 0)) out.refused.push_back(std::move(refusal));
      changed = changed || edited_here;
    }
    if (!changed) break;
  }
  return out;
}

QString refused_settings_message(const std::vector<SettingsRefusal>& refused) {
  QStringList lines{"下列设置填写有误，没有保存，仍为原来的值（其余设置已保存）："};
  for (const SettingsRefusal& r : refused) lines << r.message;
  return lines.join("\r\n");
}
