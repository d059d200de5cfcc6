#pragma once
#include <QString>

#include <functional>
#include <memory>

#include "locks.h"

// The card reader as the main window's start-up worker and closing need it. The real reader
// registers itself at start-up; until then there is none, and the start reports a failure.
class CardReaderDevice {
 public:
  virtual ~CardReaderDevice() = default;
  virtual int open() = 0;                      // a device handle, 0 when none
  virtual QString version(int handle) = 0;     // empty when the reader does not answer
  virtual void beep(int handle, int milliseconds) = 0;
  virtual void close(int handle) = 0;
};

void set_card_reader_device(std::unique_ptr<CardReaderDevice> device);
CardReaderDevice& card_reader_device();

// The start-up worker's body, run on the worker thread with the lock the window thread made for
// it: opens the reader once, reports the handle through `opened` and each state text through
// `show` ("读卡器初始化失败", or "读卡器初始化成功" and then "设备版本信息：" + version). Both
// callbacks hand their value over to the window thread themselves.
struct CardReaderStartReport {
  std::function<void(int handle)> opened;
  std::function<void(const QString& text)> show;
};
void init_card_reader(const Lock& lock, const CardReaderStartReport& report);
