#include "core/database/mariadb_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "MariaDB client library: %s\n", what ? what : "unknown error");
  std::exit(127);  // what the program loader does when a library is missing
}

const MariadbCalls* load() {
  // Kept for the process's life: unloading would run the library's clean-up under open handles.
  void* library = dlopen("libmariadb.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!library) fail(dlerror());
  static MariadbCalls calls;
#define BUFFETPOS_MARIADB_RESOLVE(name)                                    \
  calls.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
  if (!calls.name) fail(dlerror());
  BUFFETPOS_MARIADB_CALLS(BUFFETPOS_MARIADB_RESOLVE)
#undef BUFFETPOS_MARIADB_RESOLVE
  return &calls;
}

}  // namespace

const MariadbCalls& mariadb() {
  static const MariadbCalls* calls = load();
  return *calls;
}
