// The operating system's file calls behind a narrow interface, so that a
// test can inject the failures a sysop meets (a full disk, a read-only
// file, a lock held by another node) and say who the process is. A failed
// call gives the errno in its Status and no words: the caller knows what
// the path stands for and names it, and a miss of a name look-up (the
// most common failure) costs no allocation.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "igm/status.h"

namespace igm {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual Result<int> open(const std::string& path, int flags, mode_t mode) = 0;  // the fd
  virtual Status close(int fd) = 0;
  // How many bytes were moved; a read gives 0 at the end of the file.
  virtual Result<size_t> read(int fd, void* buf, size_t n) = 0;
  virtual Result<size_t> write(int fd, const void* buf, size_t n) = 0;
  virtual Result<size_t> pread(int fd, void* buf, size_t n, off_t at) = 0;
  virtual Result<size_t> pwrite(int fd, const void* buf, size_t n, off_t at) = 0;
  virtual Status fsync(int fd) = 0;
  virtual Status fstat(int fd, struct stat* st) = 0;
  virtual Status stat(const std::string& path, struct stat* st) = 0;
  // The name itself, a symlink not followed.
  virtual Status lstat(const std::string& path, struct stat* st) = 0;
  // What the symlink `path` points to, as it is written in the link.
  virtual Result<std::string> readlink(const std::string& path) = 0;
  virtual Status fchmod(int fd, mode_t mode) = 0;
  virtual Status fchown(int fd, uid_t uid, gid_t gid) = 0;
  virtual Status ftruncate(int fd, off_t length) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status unlink(const std::string& path) = 0;
  virtual Status chdir(const std::string& path) = 0;
  virtual Result<std::string> getcwd() = 0;
  // Names in a directory, without "." and "..".
  virtual Result<std::vector<std::string>> list(const std::string& dir) = 0;
  // An advisory lock on the whole of the open file: a POSIX record lock
  // that belongs to this open file (it survives other descriptors of the
  // same file being closed, and two opens in one process exclude each
  // other). It never waits: a lock held elsewhere fails with EAGAIN, and
  // the kit's wait-and-retry decides how long to wait. POSIX record locks
  // hold between machines on NFS, and between NFS clients and the server's
  // own processes.
  virtual Status lock(int fd, bool exclusive) = 0;
  virtual Status unlock(int fd) = 0;

  // Who this process is among the processes and machines that share the
  // files: a save's temporary file is named after it, and a leftover one
  // is removed only when it is this user's and its process is gone.
  virtual std::string host_name() = 0;  // as the system has it; "" when unknown
  virtual pid_t process_id() = 0;
  // Whether the process `pid` of this machine still runs. One that cannot
  // be asked counts as running: its files stay.
  virtual bool process_alive(pid_t pid) = 0;
  virtual uid_t effective_uid() = 0;

  // True the first time a run asks for `dir_and_name`, false after: what
  // dead processes left under a temporary name is looked for once a run
  // in each directory, not once a save, since listing a large directory
  // costs more than the save's own work. What is left while this run
  // lasts is for the next one to clear.
  bool first_look_for_leftovers(const std::string& dir_and_name) {
    return looked_for_leftovers_.insert(dir_and_name).second;
  }

 private:
  std::set<std::string> looked_for_leftovers_;
};

// The real calls.
FileSystem& posix_file_system();

}  // namespace igm
