/*
 * Lays out a version 3 compound file around one stream: a header sector, then the stream's
 * sectors, the FAT sectors, any DIFAT sectors and one directory sector. The sector counts are
 * settled first. Next, the FAT is filled with the chains. Last, the header, FAT, DIFAT and
 * directory entries are written into one zeroed buffer, where sector n starts at byte 512 * (n +
 * 1).
 */
#include "backoffice/excel/compound_file.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace excel {
namespace {

constexpr int kSectorSize = 512;
constexpr std::uint32_t kEntriesPerSector = kSectorSize / 4;
constexpr std::uint32_t kHeaderFatSlots = 109;
// Each DIFAT sector keeps its last slot for the number of the next DIFAT sector.
constexpr std::uint32_t kDifatSlotsPerSector = kEntriesPerSector - 1;
constexpr std::uint32_t kMiniStreamCutoff = 4096;

constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
constexpr std::uint32_t kDifatSector = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

// Rounds up, so 4097 bytes need 9 sectors.
std::uint32_t sectors_for(std::uint64_t bytes) {
  return static_cast<std::uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
}

void put16(char* at, std::uint16_t v) { qToLittleEndian(v, at); }
void put32(char* at, std::uint32_t v) { qToLittleEndian(v, at); }

// One 128-byte directory entry.
void put_entry(char* at, const QString& name, std::uint8_t type, std::uint32_t child, std::uint32_t start,
               std::uint32_t size) {
  std::memset(at, 0, 128);
  // The name is cut to 31 UTF-16 characters so the closing zero still fits the 64-byte field. The
  // stored length counts that zero, so "Workbook" gives 18.
  const int chars = std::min<int>(name.size(), 31);
  for (int i = 0; i < chars; ++i) put16(at + 2 * i, name.at(i).unicode());
  put16(at + 64, static_cast<std::uint16_t>((chars + 1) * 2));
  at[66] = static_cast<char>(type);
  at[67] = 1;  // black in the red-black tree
  // Neither entry has siblings; only the root's child link is used.
  put32(at + 68, kNoStream);
  put32(at + 72, kNoStream);
  put32(at + 76, child);
  put32(at + 116, start);
  put32(at + 120, size);
}

void put_unused_entry(char* at) {
  std::memset(at, 0, 128);
  put32(at + 68, kNoStream);
  put32(at + 72, kNoStream);
  put32(at + 76, kNoStream);
}

}  // namespace

QByteArray make_compound_file(const QString& stream_name, const QByteArray& stream) {
  QByteArray data = stream;
  if (static_cast<std::uint32_t>(data.size()) < kMiniStreamCutoff) data.append(kMiniStreamCutoff - data.size(), '\0');

  const std::uint32_t data_sectors = sectors_for(data.size());
  const std::uint32_t dir_sectors = 1;
  // The FAT must also map its own sectors and the DIFAT sectors: grow until it covers itself.
  std::uint32_t fat_sectors = 0, difat_sectors = 0;
  // With a 4096-byte stream, 8 data sectors and 1 directory sector need 1 FAT sector. With that
  // sector added, 10 sectors still fit one FAT sector, so the second pass stops.
  for (;;) {
    const std::uint32_t total = data_sectors + dir_sectors + fat_sectors + difat_sectors;
    const std::uint32_t need_fat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
    const std::uint32_t need_difat =
        need_fat > kHeaderFatSlots ? (need_fat - kHeaderFatSlots + kDifatSlotsPerSector - 1) / kDifatSlotsPerSector : 0;
    if (need_fat == fat_sectors && need_difat == difat_sectors) break;
    fat_sectors = need_fat;
    difat_sectors = need_difat;
  }
  // Sector order: stream, FAT, DIFAT, directory.
  const std::uint32_t first_fat = data_sectors;
  const std::uint32_t first_difat = first_fat + fat_sectors;
  const std::uint32_t dir_sector = first_difat + difat_sectors;
  const std::uint32_t total_sectors = dir_sector + dir_sectors;

  // The FAT holds whole sectors of entries, so every slot past the last used sector stays free.
  std::vector<std::uint32_t> fat(static_cast<std::size_t>(fat_sectors) * kEntriesPerSector, kFreeSector);
  // The stream's sectors chain in order 0, 1, 2 and so on, and the last one ends the chain.
  for (std::uint32_t i = 0; i < data_sectors; ++i) fat[i] = i + 1 < data_sectors ? i + 1 : kEndOfChain;
  for (std::uint32_t i = 0; i < fat_sectors; ++i) fat[first_fat + i] = kFatSector;
  for (std::uint32_t i = 0; i < difat_sectors; ++i) fat[first_difat + i] = kDifatSector;
  fat[dir_sector] = kEndOfChain;

  // One extra sector for the header, which sector numbers do not count.
  QByteArray out(static_cast<qsizetype>(kSectorSize) * (1 + total_sectors), '\0');
  char* header = out.data();
  static const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header, kSignature, 8);
  put16(header + 24, 0x003E);  // minor version
  put16(header + 26, 0x0003);  // major version 3: 512-byte sectors
  put16(header + 28, 0xFFFE);  // little-endian
  put16(header + 30, 9);       // sector size 2^9
  put16(header + 32, 6);       // mini sector size 2^6
  put32(header + 44, fat_sectors);
  put32(header + 48, dir_sector);
  put32(header + 56, kMiniStreamCutoff);
  put32(header + 60, kEndOfChain);  // no mini FAT
  put32(header + 64, 0);
  // Holds the first DIFAT sector, or end of chain when the 109 header slots hold every FAT sector.
  put32(header + 68, difat_sectors ? first_difat : kEndOfChain);
  put32(header + 72, difat_sectors);
  for (std::uint32_t i = 0; i < kHeaderFatSlots; ++i)
    put32(header + 76 + 4 * i, i < fat_sectors ? first_fat + i : kFreeSector);

  auto sector = [&](std::uint32_t n) { return out.data() + static_cast<qsizetype>(kSectorSize) * (n + 1); };
  std::memcpy(sector(0), data.constData(), data.size());
  // Written as one run, since the FAT sectors are consecutive from first_fat.
  for (std::uint32_t i = 0; i < fat.size(); ++i) put32(sector(first_fat) + 4 * i, fat[i]);
  for (std::uint32_t d = 0; d < difat_sectors; ++d) {
    char* s = sector(first_difat + d);
    for (std::uint32_t k = 0; k < kDifatSlotsPerSector; ++k) {
      // DIFAT sector d continues after the 109 header slots, so sector 0 lists FAT sectors 109 to
      // 235.
      const std::uint32_t fat_index = kHeaderFatSlots + d * kDifatSlotsPerSector + k;
      put32(s + 4 * k, fat_index < fat_sectors ? first_fat + fat_index : kFreeSector);
    }
    put32(s + 4 * kDifatSlotsPerSector, d + 1 < difat_sectors ? first_difat + d + 1 : kEndOfChain);
  }
  char* dir = sector(dir_sector);
  // The root has no stream of its own and points to entry 1 as its child. The stream starts at
  // sector 0 with its padded size.
  put_entry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
  put_entry(dir + 128, stream_name, 2, kNoStream, 0, static_cast<std::uint32_t>(data.size()));
  // Two unused entries fill the rest of the 512-byte directory sector.
  put_unused_entry(dir + 256);
  put_unused_entry(dir + 384);
  return out;
}

}  // namespace excel
