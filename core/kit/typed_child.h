#pragma once
#include <QObject>

// The first direct child of `parent` that is a T, or null. The kit's helpers hang small objects
// of their own classes onto widgets and find them again by that class, never by an object name
// (a name a form may give any control). Works for classes without Q_OBJECT too.
template <class T>
T* direct_child_of_type(const QObject* parent) {
  for (QObject* child : parent->children())
    if (auto* typed = dynamic_cast<T*>(child)) return typed;
  return nullptr;
}
