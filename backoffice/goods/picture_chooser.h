#pragma once
#include <QString>

class QFileDialog;
class QWidget;

// The goods page's file dialog 通用对话框1: made once as a child of the page, opened through the
// program's modal seam (core/kit/modal.h), so a test answers it like any other modal window.
class PictureChooser {
 public:
  explicit PictureChooser(QWidget* parent);
  // The chosen file, empty when the user cancelled. The dialog forgets the name afterwards.
  QString choose(const QString& title);
  QFileDialog* dialog() const { return dialog_; }

 private:
  QFileDialog* dialog_;
};
