#pragma once
#include <QString>

// Table states as stored in 桌台.状态.
inline const QString kTableFree = QStringLiteral("虚席以待");
inline const QString kTableInUse = QStringLiteral("使用中");
inline const QString kTableOvertime = QStringLiteral("超时了");
inline const QString kTableReserved = QStringLiteral("预留中");
inline const QString kTableDisabled = QStringLiteral("停用中");

// One table as the floor showed it when it was clicked: the order window works on this snapshot.
struct TablePanel {
  QString id;         // 桌台.编号
  QString name;       // 桌号
  QString serial;     // 流水, empty for a table without an open bill
  QString open_time;  // 时间
  QString state;      // 状态
  QString total;      // the bill's amounts added, two decimals ("0.00" without a bill)
};
