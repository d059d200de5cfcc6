#pragma once
#include "frontdesk/stores/order_store.h"
