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

  igm::Result<int> open(const std::string& path, int flags, mode_t mode) override;
  igm::Status close(int fd) override;
  igm::Result<size_t> read(int fd, void* buf, size_t n) override;
  igm::Result<size_t> write(int fd, const void* buf, size_t n) override;
  igm::Result<size_t> pread(int fd, void* buf, size_t n, off_t at) override;
  igm::Result<size_t> pwrite(int fd, const void* buf, size_t n, off_t at) override;
  igm::Status fsync(int fd) override;
  igm::Status fstat(int fd, struct stat* st) override;
  igm::Status stat(const std::string& path, struct stat* st) override;
  // There are no symlinks here: the name is the file.
  igm::Status lstat(const std::string& path, struct stat* st) override { return stat(path, st); }
  igm::Result<std::string> readlink(const std::string& path) override;
  igm::Status fchmod(int fd, mode_t mode) override;
  igm::Status fchown(int fd, uid_t uid, gid_t gid) override;
  igm::Status ftruncate(int fd, off_t length) override;
  igm::Status rename(const std::string& from, const std::string& to) override;
  igm::Status unlink(const std::string& path) override;
  igm::Status chdir(const std::string& path) override;
  igm::Result<std::string> getcwd() override { return cwd_; }
  igm::Result<std::vector<std::string>> list(const std::string& dir) override;
  igm::Status lock(int fd, bool exclusive) override;
  igm::Status unlock(int fd) override;
  // One process of one user on one machine, the same in every run: no
  // other process is known, so every other one runs.
  std::string host_name() override { return "memory"; }
  pid_t process_id() override { return kPid; }
  bool process_alive(pid_t) override { return true; }
  uid_t effective_uid() override { return kUid; }

 private:
  struct Node {
    bool dir = false;
    std::string data;
    ino_t ino = 0;
  };
  static constexpr pid_t kPid = 1000;
  static constexpr uid_t kUid = 1000;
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
  // Whether the parent of `abs` is a directory.
  igm::Status parent_ok(const std::string& abs) const;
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
