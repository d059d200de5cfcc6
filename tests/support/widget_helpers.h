#pragma once
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

// The control of this objectName inside the window; fails the test when it is missing.
template <typename T>
T* control(QWidget* window, const QString& name) {
  T* found = window->findChild<T*>(name);
  EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
  return found;
}
