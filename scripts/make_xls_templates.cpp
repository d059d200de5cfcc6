// Writes the two export templates shipped in assets/skin/zhangdanmob_ksin:
//   build/tools/make_xls_templates assets/skin/zhangdanmob_ksin
// The files are committed; a test checks they still equal what this writes.
#include <QDir>
#include <QFile>

#include <cstdio>

#include "backoffice/excel/xls_export_layout.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  for (const ExportLayout* layout : {&kBillsExportLayout, &kLowStockExportLayout}) {
    QFile file(folder + "/" + layout->template_name);
    const QByteArray bytes = make_export_template(*layout);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
      return 1;
    }
  }
  return 0;
}
