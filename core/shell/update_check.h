#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class LoginWindow;
namespace db {
class Connection;
}

// Asks the update server for a newer version at login and, when the operator agrees, hands over
// to the updater and closes the login window. The network part runs on a worker; the login
// goes on meanwhile, and an answer that comes after someone logged in is dropped. The login
// window owns the worker: its end, or the program's, stops the request under way.
// `hint_read`: 新版提示 as read already (read_update_hint, core/state/settings_store.h); without
// it, it is read here.
void check_for_update(LoginWindow* login, std::optional<QString> hint_read = std::nullopt);

// How a check ended, reported on the window thread (tests watch it).
enum class UpdateCheckEnd {
  Off,             // 新版提示 is not "是"
  Silent,          // server unreachable, no usable version text, or the same version
  Dropped,         // the answer came after a login
  MissingProgram,  // `update` missing or not executable: the message was shown
  Declined,
  Started,         // `update` started, the login window closed
  StartFailed,     // `update` could not be started: the message was shown
};
void set_update_check_observer(std::function<void(UpdateCheckEnd)> observer);

// The update server as host or host:port, in place of the one the program is built with (tests
// point it at their own server); empty: the built-in one.
void set_update_server(const QByteArray& authority);

// Checks whose network part has not finished yet.
int update_checks_running();
