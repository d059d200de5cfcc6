/*
 * Builds and damages ZIP archives for the updater tests. make_zip writes each ZipItem through
 * minizip and returns false if any step fails. damage_entry rewrites an archive in place so that
 * one entry's CRC no longer fits.
 */
#include "test_zip_maker.h"

#include <QFile>

#include <minizip/zip.h>
#include <zlib.h>

bool make_zip(const QString& path, const std::vector<ZipItem>& items) {
  zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    const bool unix_made = item.unix_mode != 0;
    // A Unix mode goes in the high 16 bits of the external attributes, with made-by host 3 (Unix),
    // version 20. Without one, only the MS-DOS folder bit 0x10 marks names ending in "/".
    info.external_fa = unix_made ? static_cast<uLong>(item.unix_mode) << 16 : (item.name.endsWith('/') ? 0x10 : 0);
    const uLong made_by = unix_made ? (3u << 8) | 20u : 20u;
    const uLong flags = item.utf8_flag ? 0x800 : 0;
    // After the first failure ok stays false and later calls are skipped, but zipClose still runs.
    ok = ok && zipOpenNewFileInZip4_64(zip, item.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       item.stored ? 0 : Z_DEFLATED, item.stored ? 0 : Z_DEFAULT_COMPRESSION, 0,
                                       -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, made_by, flags,
                                       0) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, item.data.constData(), static_cast<unsigned>(item.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool damage_entry(const QString& path, const QByteArray& name) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) return false;
  QByteArray bytes = file.readAll();
  for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0; at = bytes.indexOf("PK\x03\x04", at + 4)) {
    const auto u16 = [&](qsizetype i) {
      return static_cast<qsizetype>(static_cast<uchar>(bytes[i]) | static_cast<uchar>(bytes[i + 1]) << 8);
    };
    // The 30-byte local header holds little-endian name and extra-field lengths at offsets 26 and
    // 28; the data follows both.
    const qsizetype name_length = u16(at + 26), extra_length = u16(at + 28);
    if (bytes.mid(at + 30, name_length) != name) continue;
    const qsizetype data = at + 30 + name_length + extra_length;
    // Flips the entry's third data byte; the same-size buffer is written back from offset 0.
    bytes[data + 2] = static_cast<char>(bytes[data + 2] ^ 0x5A);
    file.seek(0);
    return file.write(bytes) == bytes.size();
  }
  return false;
}
