/*
 * Keeps one card reader for the process, by default one that opens handle 0 and never answers, and
 * runs the start-up sequence on it under the caller's lock.
 */
#include "card_reader_start.h"

namespace {

class NoCardReader : public CardReaderDevice {
 public:
  int open() override { return 0; }
  QString version(int) override { return {}; }
  void beep(int, int) override {}
  void close(int) override {}
};

std::unique_ptr<CardReaderDevice>& device_slot() {
  static std::unique_ptr<CardReaderDevice> device = std::make_unique<NoCardReader>();
  return device;
}

}  // namespace

void set_card_reader_device(std::unique_ptr<CardReaderDevice> device) {
  // A null device restores the default, so card_reader_device always has a reader to return.
  device_slot() = device ? std::move(device) : std::make_unique<NoCardReader>();
}

CardReaderDevice& card_reader_device() { return *device_slot(); }

void init_card_reader(const Lock& lock, const CardReaderStartReport& report) {
  CardReaderDevice& reader = card_reader_device();
  const int handle = reader.open();
  report.opened(handle);
  // The handle is reported before the lock; the version reads and the beep happen inside it.
  enter_lock(lock);
  const QString version = reader.version(handle);
  if (version.isEmpty()) {
    report.show("读卡器初始化失败");
  } else {
    report.show("读卡器初始化成功");
    reader.beep(handle, 10);
    report.show("设备版本信息：" + reader.version(handle));
  }
  leave_lock(lock);
}
