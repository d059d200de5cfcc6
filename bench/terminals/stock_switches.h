#pragma once
#include <QString>

// The shop's stock setting switched while the terminals run: every order line keeps what it took
// from stock, and gives back exactly that.
namespace load {

inline const QString kStockSwitchFault = QStringLiteral("stock setting switched");

}  // namespace load
