// The lock that nodes take around a read-modify-write of a shared file.
#pragma once

#include <string>

#include "igm/fs.h"

namespace igm {

// Holds an exclusive advisory lock for a read-modify-write cycle of the
// file `host_path` (created empty when missing). Never waits: a lock held
// by another node throws RuntimeError 70 with lock_held(), for the kit's
// wait-and-retry. Survives the file being replaced by rename: the lock is
// taken again on the new file until the lock and the name agree.
class FileLock {
 public:
  FileLock(FileSystem& fs, const std::string& host_path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileSystem& fs_;
  int fd_ = -1;
};

}  // namespace igm
