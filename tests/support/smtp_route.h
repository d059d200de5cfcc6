#pragma once
#include <QString>

#include "backoffice/stores/mail_settings.h"
#include "fake_smtp_server.h"

// The program's mail goes to servers on 127.0.0.1 and trusts `ca_file` (the default test
// certificate unless given) while this lives; then to the provider's server again.
class LocalSmtpRoute {
 public:
  explicit LocalSmtpRoute(const QString& ca_file = default_test_ca_file()) { set_smtp_route({"127.0.0.1", ca_file}); }
  ~LocalSmtpRoute() { set_smtp_route({}); }
  LocalSmtpRoute(const LocalSmtpRoute&) = delete;
  LocalSmtpRoute& operator=(const LocalSmtpRoute&) = delete;
};
