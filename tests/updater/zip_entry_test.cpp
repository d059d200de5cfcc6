/*
 * Checks three zip_entry helpers against tables of cases: which archive entry names map to a path
 * under the install folder, how raw name bytes become text depending on the UTF-8 flag, and which
 * kind and installed mode an entry gets from its creator and attribute fields. In every table a
 * default-constructed, null QString in the expected column means the input must be refused.
 */
#include <QStringDecoder>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gbk.h"
#include "zip_entry.h"

TEST(ZipEntry, OnlyPathsInsideTheFolderAreAccepted) {
  struct Case {
    QString name;
    // Only a default-constructed QString is null, so the {} rows mean refusal while a returned
    // empty path would still count as accepted.
    QString path;  // null: refused
  };
  const Case cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"skin/", "skin"},
      {"./buffetpos", "buffetpos"},
      {"中文/说明.txt", "中文/说明.txt"},
      {"..", {}},
      {"../evil.txt", {}},
      {"a/../../evil.txt", {}},
      {"a/..", {}},
      {"/etc/passwd", {}},
      {"C:/Windows/x.dll", {}},
      {"c:x.dll", {}},
      {"a\\b.txt", {}},
      {"..\\evil.txt", {}},
      {"a//b", {}},
      {".", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    const auto path = zip_entry::safe_relative_path(c.name);
    // The expected paths show the normalising that is accepted: a trailing slash and a leading
    // "./" are dropped, everything else must already be a plain forward-slash path.
    EXPECT_EQ(path.value_or(QString()), c.path) << c.name.toStdString();
    // A null and an empty QString compare equal, so value_or alone could not tell a refusal from
    // an empty path; has_value is checked too.
    EXPECT_EQ(path.has_value(), !c.path.isNull()) << c.name.toStdString();
  }
}

TEST(ZipEntry, FlaggedNamesAreUtf8AndAllOthersGbk) {
  // These GBK names are also valid UTF-8 ("ͼƬ", "ϵͳ"); the flag alone decides.
  for (const QString gbk_also_utf8 : {"图片", "系统"}) {
    // A fresh decoder for each word, so an error from one word cannot carry into the next; without
    // this check the later rows would not prove that the flag, not a validity guess, picks the
    // decoding.
    QStringDecoder utf8(QStringDecoder::Utf8);
    utf8.decode(gbk::encode(gbk_also_utf8));
    ASSERT_FALSE(utf8.hasError()) << gbk_also_utf8.toStdString();
  }
  struct Case {
    QByteArray raw;
    bool utf8_flag;
    QString name;  // null: refused
  };
  const Case cases[] = {
      {"plain/name.txt", false, "plain/name.txt"},
      {"plain/name.txt", true, "plain/name.txt"},
      {QString("中文.txt").toUtf8(), true, "中文.txt"},
      {gbk::encode("旧版/文件.txt"), false, "旧版/文件.txt"},
      {gbk::encode("图片/背景.png"), false, "图片/背景.png"},
      {gbk::encode("系统"), false, "系统"},
      {gbk::encode("旧版/文件.txt"), true, {}},  // flagged UTF-8 but is not
      {"\xff\xff", false, {}},
      {QByteArray("a\0b", 3), false, {}},
  };
  for (const Case& c : cases) {
    // The raw bytes are traced in hex because GBK names would print as garbage.
    SCOPED_TRACE(testing::Message() << c.raw.toHex().toStdString() << (c.utf8_flag ? " flagged" : ""));
    const auto name = zip_entry::decode_name(c.raw, c.utf8_flag);
    EXPECT_EQ(name.has_value(), !c.name.isNull());
    EXPECT_EQ(name.value_or(QString()), c.name);
  }
}

TEST(ZipEntry, KindsAndModesFromTheAttributes) {
  using zip_entry::Kind;
  // The high byte of the ZIP "version made by" field names the host system, where 3 is Unix and 0
  // is MS-DOS; the low byte 20 is spec version 2.0.
  constexpr std::uint32_t unix_made = 3u << 8 | 20u, dos_made = 20u;
  struct Case {
    std::uint32_t made_by, attributes;
    bool name_is_dir;
    Kind kind;
    int mode;
  };
  // Installed modes are 0755 / 0644 whatever the archive asks for.
  const Case cases[] = {
      {unix_made, (S_IFREG | 0755u) << 16, false, Kind::File, 0755},
      {unix_made, (S_IFREG | 04755u) << 16, false, Kind::File, 0755},  // no set-user-id
      {unix_made, (S_IFREG | 0777u) << 16, false, Kind::File, 0755},
      {unix_made, (S_IFREG | 0666u) << 16, false, Kind::File, 0644},
      {unix_made, (S_IFREG | 0600u) << 16, false, Kind::File, 0644},
      {unix_made, (S_IFREG | 0744u) << 16, false, Kind::File, 0755},
      {unix_made, 0666u << 16, false, Kind::File, 0644},  // permission bits without a kind
      {unix_made, (S_IFDIR | 0755u) << 16 | 0x10, true, Kind::Directory, 0755},
      {unix_made, (S_IFDIR | 0777u) << 16, true, Kind::Directory, 0755},
      {unix_made, (S_IFDIR | 0700u) << 16, true, Kind::Directory, 0755},
      {unix_made, (S_IFLNK | 0777u) << 16, false, Kind::Refused, 0},
      {unix_made, (S_IFIFO | 0644u) << 16, false, Kind::Refused, 0},
      {unix_made, (S_IFREG | 0644u) << 16, true, Kind::Refused, 0},  // a file named like a folder
      {unix_made, 0, false, Kind::File, 0},
      {dos_made, 0x20, false, Kind::File, 0},
      {dos_made, 0x10, false, Kind::Directory, 0755},
      {dos_made, (S_IFLNK | 0777u) << 16, false, Kind::File, 0},  // high half means nothing off Unix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.attributes);
    // Unix entries carry their st_mode in the high 16 bits of the external attributes; 0x10 and
    // 0x20 in the low byte are the MS-DOS directory and archive bits.
    const auto a = zip_entry::attributes(c.made_by, c.attributes, c.name_is_dir);
    EXPECT_EQ(a.kind, c.kind);
    // Refused rows list mode 0 only to fill the field, so it is not compared; a File with mode 0
    // is one whose attributes give no mode.
    if (a.kind != Kind::Refused) {
      EXPECT_EQ(a.unix_mode, c.mode);
    }
  }
}
