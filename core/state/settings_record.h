#pragma once
#include <QString>

// The per-person prices of one band: elder, adult and child, as the texts stand.
struct PriceTriple {
  QString elder;
  QString adult;
  QString child;
};

// The single row of 设置 (id 1), one member per column.
struct SettingsRecord {
  QString 店名;
  QString 联系电话;
  QString qq号码;
  int 设置限时 = 0;
  QString 消费模式;
  QString 帮助提示;
  QString 循环时间;
  QString 押金;
  QString 餐具;
  QString 中午价格;
  QString 晚上价格;
  QString 中午时间;
  QString 晚上时间;
  QString 其他价格;
  QString 托盘提示;
  QString 积分;
  QString 邮件;
  QString 模板;
  QString 打印;
  QString 无限库存;
  QString 二消模板;
  QString 锅底;
  QString 新版提示;
  QString 抽奖;
};
