/*
 * Passes file operations to the POSIX calls and reports a failure as a Status that holds errno.
 * Several calls run inside restarted(), and status_of() or count_of() then turns their raw result
 * into a Status or a Result. Both locking methods meet in whole_file_lock(). Callers of
 * posix_file_system() share one object, and with it the cached host name.
 */
#include "igm/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace igm {
namespace {

// A call that a signal may interrupt, made again until it is done.
template <class Call>
auto restarted(Call call) {
  decltype(call()) r;
  do {
    // errno counts only after a negative result: a call that succeeds may leave an old EINTR
    // behind.
    r = call();
  } while (r < 0 && errno == EINTR);
  return r;
}

// Must directly follow the call it judges, since another library call in between could overwrite
// errno.
Status status_of(int r) { return r < 0 ? Status::system(errno) : Status(); }
Result<size_t> count_of(ssize_t r) {
  if (r < 0) return Status::system(errno);
  return static_cast<size_t>(r);
}

class PosixFileSystem final : public FileSystem {
 public:
  Result<int> open(const std::string& path, int flags, mode_t mode) override {
    // O_CLOEXEC goes on whatever the caller asked for, so that a program started by exec does not
    // inherit the descriptor.
    const int fd = restarted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
    if (fd < 0) return Status::system(errno);
    return fd;
  }
  // Not restarted: on Linux the descriptor is already gone when close reports EINTR, and a second
  // try could close a file that has since been given the same number.
  Status close(int fd) override { return status_of(::close(fd)); }
  Result<size_t> read(int fd, void* buf, size_t n) override {
    return count_of(restarted([&] { return ::read(fd, buf, n); }));
  }
  Result<size_t> write(int fd, const void* buf, size_t n) override {
    // Only an interruption is retried. A short count goes back as it is, so a caller that needs
    // all n bytes must loop.
    return count_of(restarted([&] { return ::write(fd, buf, n); }));
  }
  Result<size_t> pread(int fd, void* buf, size_t n, off_t at) override {
    return count_of(restarted([&] { return ::pread(fd, buf, n, at); }));
  }
  Result<size_t> pwrite(int fd, const void* buf, size_t n, off_t at) override {
    return count_of(restarted([&] { return ::pwrite(fd, buf, n, at); }));
  }
  Status fsync(int fd) override { return status_of(::fsync(fd)); }
  Status fstat(int fd, struct stat* st) override { return status_of(::fstat(fd, st)); }
  Status stat(const std::string& path, struct stat* st) override {
    return status_of(::stat(path.c_str(), st));
  }
  Status lstat(const std::string& path, struct stat* st) override {
    return status_of(::lstat(path.c_str(), st));
  }
  Result<std::string> readlink(const std::string& path) override {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return Status::system(errno);
    // readlink cuts a long target without saying so, and a full buffer may be such a cut. The
    // longest target returned is therefore 4095 bytes.
    if (static_cast<size_t>(n) == sizeof buf) return Status::system(ENAMETOOLONG);
    // readlink writes no terminating zero, so the length has to come from n.
    return std::string(buf, static_cast<size_t>(n));
  }
  Status fchmod(int fd, mode_t mode) override { return status_of(::fchmod(fd, mode)); }
  Status fchown(int fd, uid_t uid, gid_t gid) override { return status_of(::fchown(fd, uid, gid)); }
  Status ftruncate(int fd, off_t length) override {
    return status_of(restarted([&] { return ::ftruncate(fd, length); }));
  }
  Status rename(const std::string& from, const std::string& to) override {
    return status_of(::rename(from.c_str(), to.c_str()));
  }
  Status unlink(const std::string& path) override { return status_of(::unlink(path.c_str())); }
  Status chdir(const std::string& path) override { return status_of(::chdir(path.c_str())); }
  Result<std::string> getcwd() override {
    // The C library sizes the buffer: a page of it on the stack would be
    // one more page that a start-up touches.
    char* const dir = ::getcwd(nullptr, 0);
    // Nothing was allocated on this path; on the other one the buffer is ours and is freed after
    // the copy.
    if (dir == nullptr) return Status::system(errno);
    std::string path(dir);
    std::free(dir);
    return path;
  }
  Result<std::vector<std::string>> list(const std::string& dir) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return Status::system(errno);
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    return names;
  }
  Status lock(int fd, bool exclusive) override {
    return whole_file_lock(fd, exclusive ? F_WRLCK : F_RDLCK);
  }
  Status unlock(int fd) override { return whole_file_lock(fd, F_UNLCK); }

  std::string host_name() override {
    // Asked once: the name does not change under a running door.
    if (!host_asked_) {
      char buf[256] = {};
      // One byte less than the buffer is offered, so a name that is cut short still ends in a
      // zero.
      if (::gethostname(buf, sizeof buf - 1) == 0) host_ = buf;
      // Set after a failure too: the name then stays "" and is not asked for again.
      host_asked_ = true;
    }
    return host_;
  }
  pid_t process_id() override { return ::getpid(); }
  // Signal 0 delivers nothing and only checks the target. EPERM means that the process exists
  // under another user, so only ESRCH counts as gone.
  bool process_alive(pid_t pid) override { return ::kill(pid, 0) == 0 || errno != ESRCH; }
  uid_t effective_uid() override { return ::geteuid(); }

 private:
  // An open file description lock over the whole file, from byte 0 to
  // whatever the end becomes.
  static Status whole_file_lock(int fd, short type) {
    // The braces zero l_pid as well, which the F_OFD_ commands require.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    // Length 0 means up to the end of the file, however far it grows.
    fl.l_len = 0;
    if (restarted([&] { return ::fcntl(fd, F_OFD_SETLK, &fl); }) == 0) return {};
    // A conflicting lock is told as either.
    return Status::system(errno == EACCES ? EAGAIN : errno);
  }

  bool host_asked_ = false;
  std::string host_;
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace igm
