#include "igm/dosfs_lock.h"

#include <fcntl.h>

#include "igm/dosfs_errors.h"
#include "igm/dosfs_open.h"

namespace igm {

FileLock::FileLock(FileSystem& fs, const std::string& host_path) : fs_(fs) {
  while (true) {
    const Result<int> opened = open_regular(fs_, host_path, O_RDWR | O_CREAT);
    if (!opened) throw_file_error(opened.status(), host_path);
    const int fd = *opened;
    if (const Status locked = fs_.lock(fd, true); !locked) {
      (void)fs_.close(fd);
      throw_lock_error(locked, host_path);
    }
    // Another node may have replaced the file while we waited; our lock
    // then sits on the old file and serialises nothing.
    struct stat held = {};
    struct stat named = {};
    if (fs_.fstat(fd, &held).is_ok() && fs_.stat(host_path, &named).is_ok() &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      fd_ = fd;
      return;
    }
    (void)fs_.close(fd);
  }
}

FileLock::~FileLock() {
  // Closing the file gives the lock up as well: nothing to report.
  if (fd_ >= 0) {
    (void)fs_.unlock(fd_);
    (void)fs_.close(fd_);
  }
}

}  // namespace igm
