/*
 * Reads flag n from 1; positions outside the list are denied.
 */
#include "permissions.h"

#include "helpers.h"

bool permission_granted(const QStringList& flags, int n) {
  if (n < 1 || n > flags.size()) return false;
  return text_to_number(flags[n - 1]) != 0;
}
