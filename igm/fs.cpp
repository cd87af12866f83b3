#include "igm/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  int lstat(const std::string& path, struct stat* st) override {
    return result(::lstat(path.c_str(), st));
  }
  int readlink(const std::string& path, std::string& target) override {
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return -errno;
    if (static_cast<size_t>(n) == sizeof buf) return -ENAMETOOLONG;
    target.assign(buf, static_cast<size_t>(n));
    return 0;
  }
  int fchmod(int fd, mode_t mode) override { return result(::fchmod(fd, mode)); }
  int fchown(int fd, uid_t uid, gid_t gid) override { return result(::fchown(fd, uid, gid)); }
  int ftruncate(int fd, off_t length) override {
    int r;
    do {
      r = ::ftruncate(fd, length);
    } while (r < 0 && errno == EINTR);
    return result(r);
  }
  int rename(const std::string& from, const std::string& to) override {
    return result(::rename(from.c_str(), to.c_str()));
  }
  int unlink(const std::string& path) override { return result(::unlink(path.c_str())); }
  int chdir(const std::string& path) override { return result(::chdir(path.c_str())); }
  std::string getcwd() override {
    // The C library sizes the buffer: a page of it on the stack would be
    // one more page that a start-up touches.
    char* const dir = ::getcwd(nullptr, 0);
    if (dir == nullptr) return {};
    std::string path(dir);
    std::free(dir);
    return path;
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
  int lock(int fd, bool exclusive) override {
    return whole_file_lock(fd, exclusive ? F_WRLCK : F_RDLCK);
  }
  int unlock(int fd) override { return whole_file_lock(fd, F_UNLCK); }

 private:
  // An open file description lock over the whole file, from byte 0 to
  // whatever the end becomes.
  static int whole_file_lock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    int r;
    do {
      r = ::fcntl(fd, F_OFD_SETLK, &fl);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && (errno == EACCES || errno == EAGAIN)) return -EAGAIN;
    return result(r);
  }
};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace igm
