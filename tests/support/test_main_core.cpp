#include <QCoreApplication>

#include <gtest/gtest.h>

#include "device_calls.h"

// Tests of stores and state run without a GUI: a widget would not even link here.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Built outside the run folder, the tests find the device module there.
  set_device_module_folder(BUFFETPOS_RUN_DIR);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
