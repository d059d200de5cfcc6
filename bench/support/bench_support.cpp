#include "bench_support.h"

#include <QByteArrayList>
#include <QFile>

#include <malloc.h>

#include <cstdio>

#include "private_server.h"

namespace bench {

ServerForRun::ServerForRun() {
  if (!qEnvironmentVariableIsEmpty("BUFFETPOS_DB_PORT")) return;
  server_ = std::make_unique<PrivateServer>();
  qputenv("BUFFETPOS_DB_PORT", QByteArray::number(server_->port()));
  std::fprintf(stderr, "private server on port %u\n", server_->port());
}

ServerForRun::~ServerForRun() {
  if (server_) qunsetenv("BUFFETPOS_DB_PORT");
}

long status_kib(const char* key) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
  return 0;
}

std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

}  // namespace bench
