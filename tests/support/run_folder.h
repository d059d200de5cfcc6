#pragma once
#include <QString>
#include <QTemporaryDir>

// A temporary run folder (skin/, wav/, mysql/ copied from the build's run folder) made the
// current folder for the test; the previous current folder comes back afterwards.
class TempRunFolder {
 public:
  TempRunFolder();
  ~TempRunFolder();
  QString path() const { return dir_.path(); }
  QString file(const QString& relative) const { return dir_.path() + "/" + relative; }

 private:
  QTemporaryDir dir_;
  QString previous_;
};
