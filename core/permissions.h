#pragma once
#include <QStringList>

// Flag n (from 1) of an account's permissions: granted when it reads as a number other than 0.
// A missing, empty or non-numeric flag is not granted.
bool permission_granted(const QStringList& flags, int n);
