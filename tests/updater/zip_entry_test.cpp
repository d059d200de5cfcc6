#include <gtest/gtest.h>
#include <sys/stat.h>

#include "gbk.h"
#include "zip_entry.h"

TEST(ZipEntry, OnlyPathsInsideTheFolderAreAccepted) {
  struct Case {
    QString name;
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
    EXPECT_EQ(path.value_or(QString()), c.path) << c.name.toStdString();
    EXPECT_EQ(path.has_value(), !c.path.isNull()) << c.name.toStdString();
  }
}

TEST(ZipEntry, NamesAreUtf8OrElseGbk) {
  const QByteArray gbk_name = gbk::encode("旧版/文件.txt");
  EXPECT_EQ(zip_entry::decode_name("plain/name.txt", false), QString("plain/name.txt"));
  EXPECT_EQ(zip_entry::decode_name(QString("中文.txt").toUtf8(), true), QString("中文.txt"));
  EXPECT_EQ(zip_entry::decode_name(QString("中文.txt").toUtf8(), false), QString("中文.txt"));
  EXPECT_EQ(zip_entry::decode_name(gbk_name, false), QString("旧版/文件.txt"));
  EXPECT_FALSE(zip_entry::decode_name(gbk_name, true));  // flagged UTF-8 but is not
  EXPECT_FALSE(zip_entry::decode_name("\xff\xff", false));
  EXPECT_FALSE(zip_entry::decode_name(QByteArray("a\0b", 3), false));
}

TEST(ZipEntry, KindsAndModesFromTheAttributes) {
  using zip_entry::Kind;
  constexpr std::uint32_t unix_made = 3u << 8 | 20u, dos_made = 20u;
  struct Case {
    std::uint32_t made_by, attributes;
    bool name_is_dir;
    Kind kind;
    int mode;
  };
  const Case cases[] = {
      {unix_made, (S_IFREG | 0755u) << 16, false, Kind::File, 0755},
      {unix_made, (S_IFREG | 04755u) << 16, false, Kind::File, 0755},  // no set-user-id
      {unix_made, (S_IFDIR | 0755u) << 16 | 0x10, true, Kind::Directory, 0755},
      {unix_made, (S_IFLNK | 0777u) << 16, false, Kind::Refused, 0},
      {unix_made, (S_IFIFO | 0644u) << 16, false, Kind::Refused, 0},
      {unix_made, (S_IFREG | 0644u) << 16, true, Kind::Refused, 0644},  // a file named like a folder
      {unix_made, 0, false, Kind::File, 0},
      {dos_made, 0x20, false, Kind::File, 0},
      {dos_made, 0x10, false, Kind::Directory, 0},
      {dos_made, (S_IFLNK | 0777u) << 16, false, Kind::File, 0},  // high half means nothing off Unix
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.attributes);
    const auto a = zip_entry::attributes(c.made_by, c.attributes, c.name_is_dir);
    EXPECT_EQ(a.kind, c.kind);
    if (a.kind != Kind::Refused) {
      EXPECT_EQ(a.unix_mode, c.mode);
    }
  }
}
