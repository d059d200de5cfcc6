#pragma once
#include <QString>

#include <vector>

// One unpacked archive entry waiting in the staging folder under its relative path.
struct StagedItem {
  QString path;  // relative, "/"-separated, already checked to stay below the target
  bool directory = false;
  int unix_mode = 0;  // permission bits to apply; 0: a new file gets the mode of the one it replaces
};

// Moves staged entries into the target folder all or nothing. Every folder is made and every
// folder that receives a file is tried for writing before the first rename; replaced files are
// kept aside until the end, so any failure puts back the installation exactly as it was.
// On failure `error` says why (and where old files were left when even putting back failed).
bool install_staged(const std::vector<StagedItem>& items, const QString& staging, const QString& target,
                    QString& error);
