#include "fuzz/support/memory_fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fuzzing {

MemoryFs::MemoryFs() { make_dir("/"); }

void MemoryFs::make_dir(const std::string& path) {
  const std::string abs = absolute(path);
  if (abs != "/") make_dir(parent(abs));
  auto& node = nodes_[abs];
  if (!node) node = std::make_shared<Node>(Node{true, {}, next_ino_++});
}

void MemoryFs::put(const std::string& path, std::string contents) {
  const std::string abs = absolute(path);
  make_dir(parent(abs));
  nodes_[abs] = std::make_shared<Node>(Node{false, std::move(contents), next_ino_++});
}

std::string MemoryFs::contents(const std::string& path) const {
  const auto node = find(absolute(path));
  return node && !node->dir ? node->data : std::string();
}

bool MemoryFs::exists(const std::string& path) const { return find(absolute(path)) != nullptr; }

std::string MemoryFs::absolute(const std::string& raw) const {
  // The kernel sees a path up to its first NUL.
  const std::string path = raw.substr(0, raw.find('\0'));
  const std::string full = !path.empty() && path[0] == '/' ? path : cwd_ + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= full.size()) {
    size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    const std::string comp = full.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string MemoryFs::parent(const std::string& abs) {
  const size_t slash = abs.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

int MemoryFs::parent_ok(const std::string& abs) const {
  const auto dir = find(parent(abs));
  if (!dir) return -ENOENT;
  return dir->dir ? 0 : -ENOTDIR;
}

std::shared_ptr<MemoryFs::Node> MemoryFs::find(const std::string& abs) const {
  const auto it = nodes_.find(abs);
  return it == nodes_.end() ? nullptr : it->second;
}

MemoryFs::OpenFile* MemoryFs::file(int fd) {
  const auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

void MemoryFs::fill_stat(const Node& node, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_dev = 1;
  st->st_ino = node.ino;
  st->st_nlink = 1;
  st->st_uid = geteuid();
  st->st_gid = getegid();
  st->st_mode = node.dir ? (S_IFDIR | 0755) : (S_IFREG | 0644);
  st->st_size = static_cast<off_t>(node.data.size());
}

int MemoryFs::open(const std::string& path, int flags, mode_t) {
  if (path.empty()) return -ENOENT;
  const std::string abs = absolute(path);
  std::shared_ptr<Node> node = find(abs);
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (!node) {
    if (!(flags & O_CREAT)) return parent_ok(abs) < 0 ? parent_ok(abs) : -ENOENT;
    if (const int e = parent_ok(abs)) return e;
    node = std::make_shared<Node>(Node{false, {}, next_ino_++});
    nodes_[abs] = node;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return -EEXIST;
  }
  if (node->dir && writing) return -EISDIR;
  if (!node->dir && (flags & O_DIRECTORY)) return -ENOTDIR;
  if ((flags & O_TRUNC) && writing) node->data.clear();
  const int fd = next_fd_++;
  open_[fd] = OpenFile{node, flags, 0};
  return fd;
}

int MemoryFs::close(int fd) { return open_.erase(fd) == 1 ? 0 : -EBADF; }

ssize_t MemoryFs::read(int fd, void* buf, size_t n) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  const ssize_t got = pread(fd, buf, n, f->pos);
  if (got > 0) f->pos += got;
  return got;
}

ssize_t MemoryFs::write(int fd, const void* buf, size_t n) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  if (f->flags & O_APPEND) f->pos = static_cast<off_t>(f->node->data.size());
  const ssize_t put_n = pwrite(fd, buf, n, f->pos);
  if (put_n > 0) f->pos += put_n;
  return put_n;
}

ssize_t MemoryFs::pread(int fd, void* buf, size_t n, off_t at) {
  OpenFile* f = file(fd);
  if (!f || (f->flags & O_ACCMODE) == O_WRONLY) return -EBADF;
  if (f->node->dir) return -EISDIR;
  if (at < 0) return -EINVAL;
  const std::string& data = f->node->data;
  if (static_cast<size_t>(at) >= data.size()) return 0;
  const size_t got = std::min(n, data.size() - static_cast<size_t>(at));
  std::memcpy(buf, data.data() + at, got);
  return static_cast<ssize_t>(got);
}

ssize_t MemoryFs::pwrite(int fd, const void* buf, size_t n, off_t at) {
  OpenFile* f = file(fd);
  if (!f || (f->flags & O_ACCMODE) == O_RDONLY) return -EBADF;
  if (at < 0) return -EINVAL;
  std::string& data = f->node->data;
  const size_t end = static_cast<size_t>(at) + n;
  if (data.size() < end) data.resize(end, '\0');
  std::memcpy(data.data() + at, buf, n);
  return static_cast<ssize_t>(n);
}

int MemoryFs::fsync(int fd) { return file(fd) ? 0 : -EBADF; }

int MemoryFs::fstat(int fd, struct stat* st) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  fill_stat(*f->node, st);
  return 0;
}

int MemoryFs::stat(const std::string& path, struct stat* st) {
  if (path.empty()) return -ENOENT;
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) return parent_ok(abs) < 0 ? parent_ok(abs) : -ENOENT;
  fill_stat(*node, st);
  return 0;
}

int MemoryFs::readlink(const std::string& path, std::string&) {
  return find(absolute(path)) ? -EINVAL : -ENOENT;
}

int MemoryFs::fchmod(int fd, mode_t) { return file(fd) ? 0 : -EBADF; }
int MemoryFs::fchown(int fd, uid_t, gid_t) { return file(fd) ? 0 : -EBADF; }

int MemoryFs::ftruncate(int fd, off_t length) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  if ((f->flags & O_ACCMODE) == O_RDONLY || length < 0) return -EINVAL;
  f->node->data.resize(static_cast<size_t>(length), '\0');
  return 0;
}

int MemoryFs::rename(const std::string& from, const std::string& to) {
  const std::string a = absolute(from), b = absolute(to);
  const auto node = find(a);
  if (!node) return -ENOENT;
  // The door renames files only; moving a tree is not worth imitating.
  if (node->dir) return -EXDEV;
  if (const int e = parent_ok(b)) return e;
  const auto target = find(b);
  if (target && target->dir) return -EISDIR;
  if (a == b) return 0;
  nodes_[b] = node;
  nodes_.erase(a);
  return 0;
}

int MemoryFs::unlink(const std::string& path) {
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) return -ENOENT;
  if (node->dir) return -EISDIR;
  nodes_.erase(abs);
  return 0;
}

int MemoryFs::chdir(const std::string& path) {
  if (path.empty()) return -ENOENT;
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) return -ENOENT;
  if (!node->dir) return -ENOTDIR;
  cwd_ = abs;
  return 0;
}

int MemoryFs::list(const std::string& dir, std::vector<std::string>& names) {
  const std::string abs = absolute(dir.empty() ? "." : dir);
  const auto node = find(abs);
  if (!node) return -ENOENT;
  if (!node->dir) return -ENOTDIR;
  const std::string prefix = abs == "/" ? "/" : abs + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& p = it->first;
    if (p.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = p.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return 0;
}

// A lock of one open file, as a POSIX open-file lock: another open of the
// same file, in this process too, is refused while they conflict.
int MemoryFs::lock(int fd, bool exclusive) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  for (const auto& [other_fd, other] : open_) {
    if (other_fd == fd || other.node != f->node || other.lock == Lock::kNone) continue;
    if (exclusive || other.lock == Lock::kExclusive) return -EAGAIN;
  }
  f->lock = exclusive ? Lock::kExclusive : Lock::kShared;
  return 0;
}

int MemoryFs::unlock(int fd) {
  OpenFile* f = file(fd);
  if (!f) return -EBADF;
  f->lock = Lock::kNone;
  return 0;
}

}  // namespace fuzzing
