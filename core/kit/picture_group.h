#pragma once
#include <QPixmap>
#include <QString>

#include <vector>

#include "core/kit/skin.h"

// The pictures shown by one icon list or combo box, numbered from 1 by their users. A file is
// held once however often it is added (a page shown again adds its pictures again), and decoded
// only when a picture is asked for.
class PictureGroup {
 public:
  int add(const QPixmap& p) {
    entries_.push_back({QString(), p});
    return size();
  }
  int add_file(const QString& path) {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i].path.isEmpty() && entries_[i].path == path) return static_cast<int>(i) + 1;
    entries_.push_back({path, QPixmap()});
    return size();
  }
  QPixmap at(int number) const {
    if (number < 1 || number > size()) return QPixmap();
    Entry& e = entries_[static_cast<size_t>(number - 1)];
    if (e.picture.isNull() && !e.path.isEmpty()) e.picture = picture_file(e.path);
    return e.picture;
  }
  int size() const { return static_cast<int>(entries_.size()); }
  void clear() { entries_.clear(); }

 private:
  struct Entry {
    QString path;  // empty for a picture added as such
    QPixmap picture;
  };
  mutable std::vector<Entry> entries_;
};
