#include "igm/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace igm {
namespace {

int result(int r) { return r < 0 ? -errno : r; }
ssize_t result(ssize_t r) { return r < 0 ? -errno : r; }

class PosixFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    int r;
    do {
      r = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  int close(int fd) override { return result(::close(fd)); }
  ssize_t read(int fd, void* buf, size_t n) override {
    ssize_t r;
    do {
      r = ::read(fd, buf, n);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  ssize_t write(int fd, const void* buf, size_t n) override {
    ssize_t r;
    do {
      r = ::write(fd, buf, n);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override {
    ssize_t r;
    do {
      r = ::pread(fd, buf, n, at);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override {
    ssize_t r;
    do {
      r = ::pwrite(fd, buf, n, at);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  int fsync(int fd) override { return result(::fsync(fd)); }
  int fstat(int fd, struct stat* st) override { return result(::fstat(fd, st)); }
  int stat(const std::string& path, struct stat* st) override {
    return result(::stat(path.c_str(), st));
  }
  int rename(const std::string& from, const std::string& to) override {
    return result(::rename(from.c_str(), to.c_str()));
  }
  int unlink(const std::string& path) override { return result(::unlink(path.c_str())); }
  int chdir(const std::string& path) override { return result(::chdir(path.c_str())); }
  std::string getcwd() override {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
  }
  int list(const std::string& dir, std::vector<std::string>& names) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return -errno;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(std::move(n));
    }
    ::closedir(d);
    return 0;
  }
  int lock(int fd, bool exclusive, bool wait) override {
    const int op = (exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int r;
    do {
      r = ::flock(fd, op);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && errno == EWOULDBLOCK) return -EAGAIN;
    return result(r);
  }
  int unlock(int fd) override { return result(::flock(fd, LOCK_UN)); }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace igm
