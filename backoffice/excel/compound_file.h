#pragma once
#include <QByteArray>
#include <QString>

namespace excel {

// An OLE2 compound file (version 3, 512-byte sectors) holding one stream under the root. A
// stream shorter than the mini-stream cut-off (4096 bytes) is padded with zeros up to it, so
// everything lives in regular sectors and no mini FAT is needed. Files past 109 FAT sectors
// (about 7 MB) get DIFAT sectors.
QByteArray make_compound_file(const QString& stream_name, const QByteArray& stream);

}  // namespace excel
