#pragma once
#include <QPixmap>
#include <QString>

#include <vector>

// The pictures shown by one icon list or combo box, numbered from 1 by their users.
class PictureGroup {
 public:
  int add(const QPixmap& p) {
    pictures_.push_back(p);
    return static_cast<int>(pictures_.size());
  }
  int add_file(const QString& path) { return add(QPixmap(path)); }
  QPixmap at(int number) const {
    return number >= 1 && number <= size() ? pictures_[static_cast<size_t>(number - 1)] : QPixmap();
  }
  int size() const { return static_cast<int>(pictures_.size()); }
  void clear() { pictures_.clear(); }

 private:
  std::vector<QPixmap> pictures_;
};
