// The operating system's file calls behind a narrow interface, so that a
// test can inject the failures a sysop meets (a full disk, a read-only
// file, a lock held by another node). Calls return -errno on failure.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace igm {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const std::string& path, int flags, mode_t mode) = 0;  // fd or -errno
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual ssize_t pread(int fd, void* buf, size_t n, off_t at) = 0;
  virtual ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int stat(const std::string& path, struct stat* st) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int chdir(const std::string& path) = 0;
  virtual std::string getcwd() = 0;
  // Names in a directory (without "." and ".."); -errno when unreadable.
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;
  // An advisory lock on the open file (flock: it belongs to this open file
  // and survives other descriptors of the same file being closed). `wait`
  // blocks until it is granted; without it, a lock held elsewhere gives
  // -EAGAIN.
  virtual int lock(int fd, bool exclusive, bool wait) = 0;
  virtual int unlock(int fd) = 0;
};

// The real calls.
FileSystem& posix_file_system();

}  // namespace igm
