#include <QApplication>

#include <gtest/gtest.h>

#include "device_calls.h"

// Tests run with a real QApplication (offscreen unless a display is asked for).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Built outside the run folder, the tests find the device module there.
  set_device_module_folder(BUFFETPOS_RUN_DIR);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
