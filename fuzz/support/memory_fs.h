// A file system held in memory, for the fuzz targets: every run starts from
// the same few files, nothing touches the disk, and no path a fuzzed input
// names can reach a real file.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "igm/fs.h"

namespace fuzzing {

class MemoryFs final : public igm::FileSystem {
 public:
  MemoryFs();

  // Lays out a directory (and its parents) or a file with its contents.
  void make_dir(const std::string& path);
  void put(const std::string& path, std::string contents);
  // The contents of a file; "" when there is none.
  std::string contents(const std::string& path) const;
  bool exists(const std::string& path) const;

  int open(const std::string& path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t read(int fd, void* buf, size_t n) override;
  ssize_t write(int fd, const void* buf, size_t n) override;
  ssize_t pread(int fd, void* buf, size_t n, off_t at) override;
  ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) override;
  int fsync(int fd) override;
  int fstat(int fd, struct stat* st) override;
  int stat(const std::string& path, struct stat* st) override;
  // There are no symlinks here: the name is the file.
  int lstat(const std::string& path, struct stat* st) override { return stat(path, st); }
  int readlink(const std::string& path, std::string& target) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t uid, gid_t gid) override;
  int ftruncate(int fd, off_t length) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int chdir(const std::string& path) override;
  std::string getcwd() override { return cwd_; }
  int list(const std::string& dir, std::vector<std::string>& names) override;
  int lock(int fd, bool exclusive) override;
  int unlock(int fd) override;

 private:
  struct Node {
    bool dir = false;
    std::string data;
    ino_t ino = 0;
  };
  enum class Lock { kNone, kShared, kExclusive };
  struct OpenFile {
    std::shared_ptr<Node> node;
    int flags = 0;
    off_t pos = 0;
    Lock lock = Lock::kNone;
  };

  // `path` made absolute and plain: no ".", "..", or doubled "/".
  std::string absolute(const std::string& path) const;
  static std::string parent(const std::string& abs);
  // 0 when the parent of `abs` is a directory, else -errno.
  int parent_ok(const std::string& abs) const;
  std::shared_ptr<Node> find(const std::string& abs) const;
  OpenFile* file(int fd);
  static void fill_stat(const Node& node, struct stat* st);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::map<int, OpenFile> open_;
  std::string cwd_ = "/";
  int next_fd_ = 3;
  ino_t next_ino_ = 1;
};

}  // namespace fuzzing
