// The DOS error numbers of the file layer, and how a failed file call
// becomes one.
#pragma once

#include <string>

#include "igm/status.h"

namespace igm {

// DOS error numbers the kit gives meaning to.
enum DosError : int {
  kIllegalFunctionCall = 5,
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
};

// The DOS number of a failed call, by its errno.
int dos_error(const Status& failed);

// Throws RuntimeError with the DOS number of `failed`, naming `path`.
[[noreturn]] void throw_file_error(const Status& failed, const std::string& path);

// A lock that was not granted: held by another node (RuntimeError 70 with
// lock_held(), for the kit's wait-and-retry), or refused.
[[noreturn]] void throw_lock_error(const Status& failed, const std::string& path);

}  // namespace igm
