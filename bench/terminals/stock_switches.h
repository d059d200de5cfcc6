#pragma once
#include <QString>

#include <vector>

// The shop's stock setting switched while the terminals run: every order line keeps what it took
// from stock, and gives back exactly that.
namespace load {

inline const QString kStockSwitchFault = QStringLiteral("stock setting switched");

// The plan with `switches` switches of the stock setting among its faults, taking turns with them.
std::vector<QString> with_stock_switches(const std::vector<QString>& plan, int switches);

}  // namespace load
