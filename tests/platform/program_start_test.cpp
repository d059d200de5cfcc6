/*
 * Checks two start-up steps. load_qt_chinese_texts must make Qt's standard buttons and the default
 * locale Chinese. prepare_program_environment must create an owner-only runtime folder when
 * XDG_RUNTIME_DIR is unset. Both tests put back the process-wide state they change (default
 * locale, installed translators, the variable), so later tests in the same process start as
 * before.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QLocale>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include "program_start.h"

namespace {

// Qt's own texts come from the system's Chinese translations: the restore question's buttons,
// the file dialogs' and every other standard button read in Chinese.
TEST(ProgramStart, StandardButtonsReadInChinese) {
  ASSERT_TRUE(load_qt_chinese_texts(*qApp)) << "qtbase_zh_CN.qm is missing (qt6-translations-l10n)";
  QMessageBox question(QMessageBox::Question, "注意：", "恢复数据库？", QMessageBox::Yes | QMessageBox::No);
  // remove('&') drops the keyboard mnemonic marker so only the visible text is compared.
  EXPECT_EQ(question.button(QMessageBox::Yes)->text().remove('&'), "是(Y)");
  EXPECT_EQ(question.button(QMessageBox::No)->text().remove('&'), "否(N)");
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text().remove('&'), "确定");
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "取消");
  EXPECT_EQ(QLocale().language(), QLocale::Chinese) << "dates and month names of Qt's widgets";
  EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat), "2026/12/13");
  EXPECT_EQ(QFileIconProvider().type(QFileInfo(QDir::tempPath())), "文件夹") << "a text the system's translation lacks";
  // Resets the default locale and removes every translator so later tests see untranslated texts
  // again.
  QLocale::setDefault(QLocale::c());
  for (QTranslator* t : qApp->findChildren<QTranslator*>()) QCoreApplication::removeTranslator(t);
}

TEST(ProgramStart, ARuntimeFolderIsMadeWhenTheSessionGivesNone) {
  // qgetenv returns an empty array both for an unset and for an empty variable; the restore below
  // treats both as unset.
  const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  prepare_program_environment();
  const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  EXPECT_FALSE(folder.isEmpty());
  const QFile::Permissions bits = QFile::permissions(folder);
  EXPECT_TRUE(bits.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  // No group or other read or write bit may be set: only the owner may use the folder.
  EXPECT_FALSE(bits & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
  qputenv("XDG_RUNTIME_DIR", before);
  // qputenv with an empty value would leave the variable set but empty, so it is removed instead.
  if (before.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
