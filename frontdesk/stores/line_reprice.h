#pragma once
#include <QString>

#include "core/database/db.h"
#include "frontdesk/stores/order_items.h"

// Taking back nothing of a goods line (an empty pad): the line keeps its quantity and is priced
// anew at the goods' current price, and paying first on an open table its pending line with it;
// the stock is left as it is. One transaction; a COMMIT left unanswered is settled by reading the
// line back. Reduced when the line was priced (or kept its amount because its goods are gone),
// LineGone when another terminal changed or removed it first.
TakeBackResult reprice_line(db::Connection& conn, const TakeBack& request, QString* error = nullptr);
