#include "igm/dosfs_errors.h"

#include <cerrno>

#include "igm/errors.h"

namespace igm {

int dos_error(const Status& failed) {
  switch (failed.error_number()) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    default:
      return kPathFileAccessError;
  }
}

void throw_file_error(const Status& failed, const std::string& path) {
  if (!failed.detail().empty()) {
    throw RuntimeError::system(dos_error(failed), failed.error_number(), path, failed.detail());
  }
  throw RuntimeError::system(dos_error(failed), failed.error_number(), path);
}

void throw_lock_error(const Status& failed, const std::string& path) {
  // POSIX lets a lock held elsewhere be refused with either: EACCES here is
  // another node, to be waited for, never a permission to stop on.
  if (failed.error_number() == EAGAIN || failed.error_number() == EACCES) {
    throw RuntimeError(kPermissionDenied, path, true);
  }
  throw_file_error(failed, path);
}

}  // namespace igm
