#pragma once
#include <linux/capability.h>

// While it lives, the calling thread is held to the permission bits of files and folders even
// when the tests run as root: the capabilities that override them (and the sticky bit) are
// dropped from the thread's effective set and restored afterwards. Other threads keep theirs.
class PermissionBitsEnforced {
 public:
  PermissionBitsEnforced();
  ~PermissionBitsEnforced();
  PermissionBitsEnforced(const PermissionBitsEnforced&) = delete;
  PermissionBitsEnforced& operator=(const PermissionBitsEnforced&) = delete;

 private:
  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
  bool dropped_ = false;
};
