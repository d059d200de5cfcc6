#include "order_store.h"

#include <vector>

#include "helpers.h"
