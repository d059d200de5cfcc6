#include "update_check.h"

// The version check against the update host arrives with the updater hand-over; until then
// a login never offers an update.
void check_for_update(LoginWindow*) {}
