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
  throw RuntimeError(dos_error(failed), path);
}

void throw_lock_error(const Status& failed, const std::string& path) {
  if (failed.error_number() == EAGAIN) throw RuntimeError(kPermissionDenied, path, true);
  throw_file_error(failed, path);
}

}  // namespace igm
