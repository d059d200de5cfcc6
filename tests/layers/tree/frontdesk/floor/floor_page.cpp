#include <QtWidgets/QWidget>

#include "core/shell/main_pages.h"
#include "frontdesk/stores/order_store.h"
#include "ui_FloorPage.h"
