#include "device_calls.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace {

constexpr const char* kModuleFile = "libbuffetpos_devices.so";

const DeviceCalls kMissing = {
    [] { return static_cast<void*>(nullptr); },
    [](void*) {},
    [](void*, const HttpRequest&, const bool*, const std::atomic<bool>*) {
      HttpAnswer a;
      a.error = QStringLiteral("网络组件无法使用");
      a.failure = TransferFailure::Other;
      return a;
    },
    [](const SmtpAccount&, const SmtpMail*, const std::atomic<bool>*) { return QStringLiteral("无法初始化邮件发送组件"); },
    [] { return QStringList(); },
    [] { return QString(); },
    [](const QString&) { return false; },
    [](const QString&, const QString&, int, int) { return PrintResult{false, QString::fromUtf8(kNoPrinterMessage)}; },
    [](const QByteArray&, const WavInfo&, bool) {},
    [] {},
};

std::mutex extra_folder_mutex;
QString extra_folder;

const DeviceCalls* load() {
  // Beside the program (the run folder), then the folder tests and benchmarks name.
  const QString beside = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  QStringList folders = {QFileInfo(beside).absolutePath()};
  {
    std::lock_guard hold(extra_folder_mutex);
    folders << extra_folder;
  }
  for (const QString& folder : folders) {
    if (folder.isEmpty()) continue;
    const QByteArray path = (folder + "/" + kModuleFile).toLocal8Bit();
    if (!QFileInfo::exists(QString::fromLocal8Bit(path))) continue;
    void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      std::fprintf(stderr, "%s\n", dlerror());
      continue;
    }
    using Entry = const DeviceCalls* (*)(std::size_t);
    const auto entry = reinterpret_cast<Entry>(dlsym(module, BUFFETPOS_DEVICES_ENTRY));
    if (const DeviceCalls* calls = entry ? entry(sizeof(DeviceCalls)) : nullptr) return calls;
    // Another version's module (an update finished by this older program at its start): the
    // devices stay missing until the program starts again. It stays mapped: unloading it would
    // run its libraries' clean-up in this process.
    std::fprintf(stderr, "%s: not this program's version of the device module\n", path.constData());
  }
  return &kMissing;
}

}  // namespace

void set_device_module_folder(const QString& folder) {
  std::lock_guard hold(extra_folder_mutex);
  extra_folder = folder;
}

const DeviceCalls& device_calls() {
  static const DeviceCalls* calls = load();
  return *calls;
}
