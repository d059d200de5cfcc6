#include <QCoreApplication>

#include <gtest/gtest.h>

#include "core/state/owned_threads.h"
#include "device_calls.h"

// Tests of stores and state run without a GUI: a widget would not even link here.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Built outside the run folder, the tests find the device module there.
  set_device_module_folder(BUFFETPOS_RUN_DIR);
  ::testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  // As the program's end: no worker thread of the program's is left unjoined.
  end_owned_threads();
  return failed;
}
