#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// Writes ZIP archives for the tests with minizip's zip API.
struct ZipItem {
  QByteArray name;  // stored as given (a folder ends with "/")
  QByteArray data;
  int unix_mode = 0;      // full st_mode (type and permissions); 0: made on a system without Unix modes
  bool utf8_flag = false;
  bool stored = false;    // kept uncompressed, so a damaged byte is a damaged byte of the file
};

bool make_zip(const QString& path, const std::vector<ZipItem>& items);

// Flips one byte in the middle of the stored data of the entry named so (its CRC no longer fits).
bool damage_entry(const QString& path, const QByteArray& name);
