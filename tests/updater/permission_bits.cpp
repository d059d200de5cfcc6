/*
 * Lowers the calling thread's effective capabilities for an object's lifetime. The constructor
 * saves the sets with capget, clears three bits in a copy and applies it with capset. The
 * destructor restores the saved sets only if that capset succeeded.
 */
#include "permission_bits.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

namespace {
__user_cap_header_struct header() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }
}  // namespace

PermissionBitsEnforced::PermissionBitsEnforced() {
  auto h = header();
  if (::syscall(SYS_capget, &h, saved_) != 0) return;
  __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
  std::memcpy(reduced, saved_, sizeof reduced);
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    reduced[cap / 32].effective &= ~(1u << (cap % 32));
  h = header();
  dropped_ = ::syscall(SYS_capset, &h, reduced) == 0;
}

PermissionBitsEnforced::~PermissionBitsEnforced() {
  if (!dropped_) return;
  auto h = header();
  ::syscall(SYS_capset, &h, saved_);
}
