#include "core/shell/update_check.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <atomic>
#include <optional>

#include "core/kit/modal.h"
#include "core/shell/login_window.h"
#include "core/shell/message_window.h"
#include "core/state/owned_worker.h"
#include "core/state/program_state.h"
#include "core/state/settings_store.h"
#include "gbk.h"
#include "helpers.h"
#include "http_session.h"
#include "ini_file.h"
#include "ping.h"
#include "process_start.h"

#ifndef BUFFETPOS_UPDATE_HOST
#define BUFFETPOS_UPDATE_HOST "127.0.0.1"
#endif

namespace {

constexpr int kPingTimeoutMs = 10000;
constexpr std::int64_t kHttpTimeoutMs = 5000;
constexpr std::int64_t kMaxVersionBytes = 4096;

std::function<void(UpdateCheckEnd)>& observer() {
  static std::function<void(UpdateCheckEnd)> o;
  return o;
}
std::atomic<int> running{0};

void report(UpdateCheckEnd end) {
  if (observer()) observer()(end);
}

// The host to ping and the authority of the URL; tests point both at their own server.
struct UpdateServer {
  QByteArray host;
  QByteArray authority;  // host, or host:port
};

QByteArray& update_server_override() {
  static QByteArray authority;
  return authority;
}

UpdateServer update_server() {
  QByteArray authority = update_server_override();
  if (authority.isEmpty()) authority = BUFFETPOS_UPDATE_HOST;
  const qsizetype colon = authority.lastIndexOf(':');
  return {colon < 0 ? authority : authority.left(colon), authority};
}

// The new version's text, when the server gave a usable one.
std::optional<QByteArray> ask_update_server(const UpdateServer& server) {
  const QByteArray address = resolve_host_address(server.host);
  // Where no echo can be sent at all, the HTTP request is the only test of the server.
  if (ping_address(address, kPingTimeoutMs) == PingResult::NoAnswer) return std::nullopt;
  const HttpAnswer answer = http_get(QString::fromLatin1("http://" + server.authority + "/Download/update.txt"),
                                     kHttpTimeoutMs, kMaxVersionBytes, false);
  // A failed or partial answer, an error page or an empty text says nothing about versions.
  if (!answer.succeeded()) return std::nullopt;
  const QByteArray version = cut_version_text(answer.body);
  if (!is_version_text(version)) return std::nullopt;
  return version;
}

void finish_check(LoginWindow& login, const std::optional<QByteArray>& remote) {
  if (login.logged_in()) return report(UpdateCheckEnd::Dropped);
  const QString run = get_current_directory();
  const QString local = read_ini_value("下载", "版本", run + "/skin/update.ini");
  if (!remote || gbk::decode(*remote) == local) return report(UpdateCheckEnd::Silent);
  const QFileInfo updater(run + "/update");
  if (!updater.isFile() || !updater.isExecutable()) {
    show_message("抱歉！升级文件不存在了，可能被杀毒干掉了，请到官网下载或在联系客服索取！", MessageError,
                 state().skin_picture);
    return report(UpdateCheckEnd::MissingProgram);
  }
  const auto answer = system_message_box(&login, "版本更新提示！", "有更新是否更新新版本？",
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Information);
  // The operator may have logged in while the question was open.
  if (answer != QMessageBox::Yes || login.logged_in()) return report(UpdateCheckEnd::Declined);
  if (!start_program_detached(updater.absoluteFilePath(), {}, run)) {
    show_message("升级程序启动失败，请稍后再试或到官网下载！", MessageError, state().skin_picture);
    return report(UpdateCheckEnd::StartFailed);
  }
  login.close();
  report(UpdateCheckEnd::Started);
}

}  // namespace

void check_for_update(LoginWindow* login, std::optional<QString> hint_read) {
  ProgramState& s = state();
  if (!hint_read && s.db_connection) hint_read = read_update_hint(*s.db_connection);
  // A failed read keeps the value read before.
  if (hint_read) s.settings_row.新版提示 = *hint_read;
  if (s.settings_row.新版提示 != "是" || !login) return report(UpdateCheckEnd::Off);

  const QPointer<LoginWindow> window(login);
  const UpdateServer server = update_server();
  ++running;
  // The login window owns the worker: the answer reaches it only while it is there, and its end
  // (or the program's) stops the request under way.
  const bool started = OwnedWorker::start(login, [window, server](const WorkerStop&, const OwnedWorker::Post& post) {
    const std::optional<QByteArray> remote = ask_update_server(server);
    post([window, remote] {
      if (window) finish_check(*window, remote);
    });
    --running;
  });
  if (!started) --running;
}

void set_update_check_observer(std::function<void(UpdateCheckEnd)> o) { observer() = std::move(o); }

void set_update_server(const QByteArray& authority) { update_server_override() = authority; }

int update_checks_running() { return running.load(); }
