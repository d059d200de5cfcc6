#include <QCoreApplication>

#include <gtest/gtest.h>

// Tests of stores and state run without a GUI: a widget would not even link here.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
