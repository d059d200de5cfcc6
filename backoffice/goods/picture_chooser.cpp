#include "backoffice/goods/picture_chooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

#include "core/kit/modal.h"

namespace {

// The file list writes its dates in the session's language ("13 Dec 2026"); the program's own
// locale writes them as the shop reads them.
class ProgramLocaleDates : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override {
    constexpr int kDateColumn = 3;
    if (role == Qt::DisplayRole && index.column() == kDateColumn)
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
        return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
  }
};

}  // namespace

QFileDialog* PictureChooser::dialog() {
  if (dialog_) return dialog_;
  dialog_ = new QFileDialog(parent_);
  dialog_->setObjectName("通用对话框1");
  // Qt's own dialog: the same on every desktop and answerable offscreen.
  dialog_->setOption(QFileDialog::DontUseNativeDialog);
  dialog_->setProxyModel(new ProgramLocaleDates(dialog_));
  dialog_->setNameFilters({"JPG图片(*.JPG *.jpg *.jpeg *.JPEG)", "GIF图片(*.GIF *.gif)"});
  dialog_->setDefaultSuffix("JPG");
  return dialog_;
}

QString PictureChooser::choose(const QString& title) {
  dialog();
  dialog_->setAcceptMode(QFileDialog::AcceptOpen);
  dialog_->setFileMode(QFileDialog::ExistingFile);
  dialog_->setWindowTitle(title);
  const bool chosen = open_modal(*dialog_) == QDialog::Accepted;
  const QString file = chosen ? dialog_->selectedFiles().value(0) : QString();
  dialog_->hide();
  // A file name typed and confirmed with Enter leaves the name completion's list open on its
  // own: it would stay on screen over the page and swallow the next click.
  for (QCompleter* completer : dialog_->findChildren<QCompleter*>())
    if (completer->popup()) completer->popup()->hide();
  dialog_->selectFile(QString());
  return file;
}
