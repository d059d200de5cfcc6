#pragma once
#include <QString>

class QFileDialog;
class QWidget;

// The goods page's file dialog 通用对话框1: made as a child of the page when it is first needed
// (a file dialog is costly to build, and most openings of the main window never use it), opened
// through the program's modal seam (core/kit/modal.h), so a test answers it like any other.
class PictureChooser {
 public:
  explicit PictureChooser(QWidget* parent) : parent_(parent) {}
  // The chosen file, empty when the user cancelled. The dialog forgets the name afterwards.
  QString choose(const QString& title);
  QFileDialog* dialog();

 private:
  QWidget* parent_;
  QFileDialog* dialog_ = nullptr;
};
