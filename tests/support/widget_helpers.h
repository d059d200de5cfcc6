#pragma once
#include <QString>
#include <QTableView>
#include <QWidget>

#include "core/kit/section_picture_header.h"

#include <gtest/gtest.h>

// The control of this objectName inside the window; fails the test when it is missing.
template <typename T>
T* control(QWidget* window, const QString& name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
  return found;
}

// The header section pictures a list keeps for its next paints (at most one per section).
inline int header_pictures_kept(QTableView* list) {
  int kept = 0;
  for (QHeaderView* header : {list->horizontalHeader(), list->verticalHeader()})
    if (const auto* pictures = dynamic_cast<const SectionPictureHeader*>(header)) kept += pictures->kept_pictures();
  return kept;
}
