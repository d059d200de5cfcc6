#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "gbk.h"
#include "ini_file.h"
#include "test_helpers.h"

namespace {
QByteArray read_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Sets the process's umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};
}  // namespace

TEST(IniFileSafety, NamesAndValuesThatWouldNotReadBackAreRefused) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"admin", "密码", "pw\r\n[配置]\r\nip=10.0.0.9"},  // would add a section
      {"admin", "密码", "a\nb"},
      {"admin", "密码", "a\rb"},
      {"admin", "密码", "😀"},  // GBK has no such character: it would come back as "?"
      {"a]b", "帐户", "x"},     // reads back as "a"
      {"a\nb", "帐户", "x"},
      {"a\r", "帐户", "x"},
      {" admin", "帐户", "x"},  // blanks around a name are trimmed by the reader
      {"admin\t", "帐户", "x"},
      {"admin", "帐\r户", "x"},
      {"admin", "k\n", "x"},
      {"admin", "a=b", "x"},
      {"admin", "", "x"},
      {"admin", "[x", "x"},  // would read as a section
      {"admin", " 帐户", "x"},
  };
  QTemporaryDir dir;
  const QString file = dir.filePath("Configuration.ex");
  const QByteArray before = gbk::encode("[admin]\r\n帐户=admin\r\n");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(write_ini_value(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QString::fromUtf8(c.value),
                                 file))
        << c.section << " / " << c.key << " / " << c.value;
    EXPECT_EQ(read_bytes(file), before) << c.section << " / " << c.key;
  }
  // Nothing is created either.
  EXPECT_FALSE(write_ini_value("a]", "k", "v", dir.filePath("new.ini")));
  EXPECT_FALSE(QFile::exists(dir.filePath("new.ini")));
}

TEST(IniFileSafety, EveryValueReadsBackAsWritten) {
  struct Case {
    const char* value;
    const char* stored;  // the line as the file holds it
  } cases[] = {
      {"q", "v=q"},
      {"\"q\"", "v=\"\"q\"\""},  // the reader strips one pair: one more is written
      {"'q'", "v=\"'q'\""},
      {"\"\"", "v=\"\"\"\""},
      {"\"", "v=\""},
      {"\"q'", "v=\"q'"},
      {"'", "v='"},
      {" a b ", "v=\" a b \""},  // the reader trims blanks around a value
      {"\tx", "v=\"\tx\""},
      {"a=b", "v=a=b"},
      {"[x]", "v=[x]"},
      {"運8'\\", "v=運8'\\"},
      {"", "v="},
      {";", "v=;"},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    const QString file = dir.filePath("round.ini");
    QFile::remove(file);
    const QString value = QString::fromUtf8(c.value);
    ASSERT_TRUE(write_ini_value("s", "v", value, file)) << c.value;
    EXPECT_EQ(read_bytes(file), gbk::encode("[s]\r\n" + QString::fromUtf8(c.stored) + "\r\n")) << c.value;
    EXPECT_EQ(read_ini_value("s", "v", "default", file), value) << c.value;
    // Written again over itself, the line is replaced, not added to.
    ASSERT_TRUE(write_ini_value("S", "V", value, file)) << c.value;
    EXPECT_EQ(read_ini_value("s", "v", "default", file), value) << c.value;
    EXPECT_EQ(read_bytes(file).count('\n'), 2) << c.value;
  }
}

TEST(IniFileSafety, OwnerOnlyFilesAreNeverReadableByOthers) {
  Umask open_umask(022);
  QTemporaryDir dir;
  const QString file = dir.filePath("Configuration.ex");
  ASSERT_TRUE(write_ini_value("admin", "密码", "pw", file, IniFileAccess::OwnerOnly));
  EXPECT_EQ(mode_of(file), 0600);
  ASSERT_TRUE(write_ini_value("admin", "记忆", "真", file, IniFileAccess::OwnerOnly));
  EXPECT_EQ(mode_of(file), 0600);
  // A file left readable by an earlier version is narrowed at the next write.
  ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
  ASSERT_TRUE(write_ini_value("admin", "密码", "pw2", file, IniFileAccess::OwnerOnly));
  EXPECT_EQ(mode_of(file), 0600);
  EXPECT_EQ(read_ini_value("admin", "密码", file), "pw2");

  // Without the request a new file follows the umask and an existing one keeps its mode.
  const QString shared = dir.filePath("ip.ini");
  ASSERT_TRUE(write_ini_value("ip", "ip", "127.0.0.1", shared));
  EXPECT_EQ(mode_of(shared), 0644u);
  ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner));
  ASSERT_TRUE(write_ini_value("ip", "ip", "10.0.0.9", shared));
  EXPECT_EQ(mode_of(shared), 0600u);
}
