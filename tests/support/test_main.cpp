#include <QApplication>

#include <gtest/gtest.h>

#include "core/state/owned_threads.h"
#include "device_calls.h"

// Tests run with a real QApplication (offscreen unless a display is asked for).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Built outside the run folder, the tests find the device module there.
  set_device_module_folder(BUFFETPOS_RUN_DIR);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // As the program's end: no worker thread of the program's is left unjoined.
  end_owned_threads();
  return failed;
}
