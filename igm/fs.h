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
  // The name itself, a symlink not followed.
  virtual int lstat(const std::string& path, struct stat* st) = 0;
  // What the symlink `path` points to, as it is written in the link.
  virtual int readlink(const std::string& path, std::string& target) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t uid, gid_t gid) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int chdir(const std::string& path) = 0;
  virtual std::string getcwd() = 0;
  // Names in a directory (without "." and ".."); -errno when unreadable.
  virtual int list(const std::string& dir, std::vector<std::string>& names) = 0;
  // An advisory lock on the whole of the open file: a POSIX record lock
  // that belongs to this open file (it survives other descriptors of the
  // same file being closed, and two opens in one process exclude each
  // other). It never waits: a lock held elsewhere gives -EAGAIN, and the
  // kit's wait-and-retry decides how long to wait. POSIX record locks hold
  // between machines on NFS, and between NFS clients and the server's own
  // processes.
  virtual int lock(int fd, bool exclusive) = 0;
  virtual int unlock(int fd) = 0;
};

// The real calls.
FileSystem& posix_file_system();

}  // namespace igm
