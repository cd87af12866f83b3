/*
 * Imitates POSIX file calls on a sorted map from absolute paths to shared nodes. Calls that take a
 * path make it absolute and look up its node; open() then adds a table entry with its own
 * position, flags and lock, through which the descriptor calls work. Map and open files share a
 * node, so it outlives its name while a descriptor holds it. Failures of the imitated calls come
 * back as errno values, not exceptions.
 */
#include "fuzz/support/memory_fs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fuzzing {
namespace {

igm::Status failed(int error) { return igm::Status::system(error); }

}  // namespace

// The root has to exist first: it is the parent that top-level paths are checked against.
MemoryFs::MemoryFs() { make_dir("/"); }

// Missing parents are made first, so "/c/VMOTH" also makes "/c"; the recursion stops at the root.
// A node already there is left as it is.
void MemoryFs::make_dir(const std::string& path) {
  const std::string abs = absolute(path);
  if (abs != "/") make_dir(parent(abs));
  auto& node = nodes_[abs];
  if (!node) node = std::make_shared<Node>(Node{true, {}, next_ino_++});
}

// This puts a new node with a new inode number under the name. A descriptor opened earlier keeps
// the old node and its bytes.
void MemoryFs::put(const std::string& path, std::string contents) {
  const std::string abs = absolute(path);
  make_dir(parent(abs));
  nodes_[abs] = std::make_shared<Node>(Node{false, std::move(contents), next_ino_++});
}

// A missing file, a directory and an empty file all give an empty string; exists() tells a missing
// path from the others.
std::string MemoryFs::contents(const std::string& path) const {
  const auto node = find(absolute(path));
  return node && !node->dir ? node->data : std::string();
}

bool MemoryFs::exists(const std::string& path) const { return find(absolute(path)) != nullptr; }

// Works on the text alone: empty and "." components vanish, and ".." drops the one before it, or
// nothing at the root. "/c/LORD/../VMOTH//x" becomes "/c/VMOTH/x". An empty path gives the current
// directory, so calls that must refuse one test for it beforehand.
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

// "/c/LORD" gives "/c" and "/c" gives "/". The root is its own parent, so a walk upwards must stop
// there itself.
std::string MemoryFs::parent(const std::string& abs) {
  const size_t slash = abs.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : abs.substr(0, slash);
}

// Tells a missing parent (ENOENT) from one that is a file (ENOTDIR), looking at the direct parent
// only.
igm::Status MemoryFs::parent_ok(const std::string& abs) const {
  const auto dir = find(parent(abs));
  if (!dir) return failed(ENOENT);
  return dir->dir ? igm::Status() : failed(ENOTDIR);
}

std::shared_ptr<MemoryFs::Node> MemoryFs::find(const std::string& abs) const {
  const auto it = nodes_.find(abs);
  return it == nodes_.end() ? nullptr : it->second;
}

MemoryFs::OpenFile* MemoryFs::file(int fd) {
  const auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

// Fields not set here stay zero, the times among them. The inode number belongs to the node, so it
// survives a rename but changes when put() replaces the file.
void MemoryFs::fill_stat(const Node& node, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_dev = 1;
  st->st_ino = node.ino;
  st->st_nlink = 1;
  st->st_uid = kUid;
  st->st_gid = kUid;
  st->st_mode = node.dir ? (S_IFDIR | 0755) : (S_IFREG | 0644);
  st->st_size = static_cast<off_t>(node.data.size());
}

// The checks come before the truncation, so a refused open leaves an existing file's bytes alone.
// The mode is ignored. Descriptor numbers count upwards, so closing one does not hand its number
// to the next open.
igm::Result<int> MemoryFs::open(const std::string& path, int flags, mode_t) {
  if (path.empty()) return failed(ENOENT);
  const std::string abs = absolute(path);
  std::shared_ptr<Node> node = find(abs);
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (!node) {
    if (igm::Status dir = parent_ok(abs); !dir) return dir;
    if (!(flags & O_CREAT)) return failed(ENOENT);
    node = std::make_shared<Node>(Node{false, {}, next_ino_++});
    nodes_[abs] = node;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    return failed(EEXIST);
  }
  if (node->dir && writing) return failed(EISDIR);
  if (!node->dir && (flags & O_DIRECTORY)) return failed(ENOTDIR);
  if ((flags & O_TRUNC) && writing) node->data.clear();
  const int fd = next_fd_++;
  open_[fd] = OpenFile{node, flags, 0};
  return fd;
}

// The lock lives in the erased entry, so closing also releases it.
igm::Status MemoryFs::close(int fd) { return open_.erase(fd) == 1 ? igm::Status() : failed(EBADF); }

igm::Result<size_t> MemoryFs::read(int fd, void* buf, size_t n) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  igm::Result<size_t> got = pread(fd, buf, n, f->pos);
  if (got) f->pos += static_cast<off_t>(*got);
  return got;
}

igm::Result<size_t> MemoryFs::write(int fd, const void* buf, size_t n) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  // The position moves to the end at each write, so appends through two descriptors follow one
  // another instead of overwriting.
  if (f->flags & O_APPEND) f->pos = static_cast<off_t>(f->node->data.size());
  igm::Result<size_t> put_n = pwrite(fd, buf, n, f->pos);
  if (put_n) f->pos += static_cast<off_t>(*put_n);
  return put_n;
}

igm::Result<size_t> MemoryFs::pread(int fd, void* buf, size_t n, off_t at) {
  OpenFile* f = file(fd);
  if (!f || (f->flags & O_ACCMODE) == O_WRONLY) return failed(EBADF);
  if (f->node->dir) return failed(EISDIR);
  if (at < 0) return failed(EINVAL);
  const std::string& data = f->node->data;
  // Reading at or past the end gives 0 bytes, not an error, and this test keeps the subtraction
  // below from wrapping. With 10 bytes, a read of 5 at 8 gets 2.
  if (static_cast<size_t>(at) >= data.size()) return size_t{0};
  const size_t got = std::min(n, data.size() - static_cast<size_t>(at));
  std::memcpy(buf, data.data() + at, got);
  return got;
}

igm::Result<size_t> MemoryFs::pwrite(int fd, const void* buf, size_t n, off_t at) {
  OpenFile* f = file(fd);
  if (!f || (f->flags & O_ACCMODE) == O_RDONLY) return failed(EBADF);
  if (at < 0) return failed(EINVAL);
  std::string& data = f->node->data;
  // The file grows but never shrinks here, and a gap is filled with NULs: 2 bytes written at 5
  // into a 3-byte file make it 7 long, with bytes 3 and 4 zero.
  const size_t end = static_cast<size_t>(at) + n;
  if (data.size() < end) data.resize(end, '\0');
  std::memcpy(data.data() + at, buf, n);
  return n;
}

igm::Status MemoryFs::fsync(int fd) { return file(fd) ? igm::Status() : failed(EBADF); }

igm::Status MemoryFs::fstat(int fd, struct stat* st) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  fill_stat(*f->node, st);
  return {};
}

igm::Status MemoryFs::stat(const std::string& path, struct stat* st) {
  if (path.empty()) return failed(ENOENT);
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) {
    if (igm::Status dir = parent_ok(abs); !dir) return dir;
    return failed(ENOENT);
  }
  fill_stat(*node, st);
  return {};
}

// There are no symbolic links, so an existing path gives EINVAL, as POSIX does for a path that is
// not a link.
igm::Result<std::string> MemoryFs::readlink(const std::string& path) {
  return failed(find(absolute(path)) ? EINVAL : ENOENT);
}

// Modes and owners are not kept: every file is the one user's.
igm::Status MemoryFs::fchmod(int fd, mode_t) { return file(fd) ? igm::Status() : failed(EBADF); }
igm::Status MemoryFs::fchown(int fd, uid_t, gid_t) {
  return file(fd) ? igm::Status() : failed(EBADF);
}

// Cuts the file or extends it with NULs. The positions of open files stay where they were, even
// past the new end.
igm::Status MemoryFs::ftruncate(int fd, off_t length) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  if ((f->flags & O_ACCMODE) == O_RDONLY || length < 0) return failed(EINVAL);
  f->node->data.resize(static_cast<size_t>(length), '\0');
  return {};
}

// The checks come before the map changes, so a failure leaves both names as they were. The node
// itself moves, so its inode number and open descriptors go with it, and a replaced target lives
// on for those who have it open.
igm::Status MemoryFs::rename(const std::string& from, const std::string& to) {
  const std::string a = absolute(from), b = absolute(to);
  const auto node = find(a);
  if (!node) return failed(ENOENT);
  // The door renames files only; moving a tree is not worth imitating.
  if (node->dir) return failed(EXDEV);
  if (igm::Status dir = parent_ok(b); !dir) return dir;
  const auto target = find(b);
  if (target && target->dir) return failed(EISDIR);
  // Without this, the erase below would remove the file's only name.
  if (a == b) return {};
  nodes_[b] = node;
  nodes_.erase(a);
  return {};
}

// Only the name goes; the bytes last until the last descriptor on them closes.
igm::Status MemoryFs::unlink(const std::string& path) {
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) return failed(ENOENT);
  if (node->dir) return failed(EISDIR);
  nodes_.erase(abs);
  return {};
}

igm::Status MemoryFs::chdir(const std::string& path) {
  if (path.empty()) return failed(ENOENT);
  const std::string abs = absolute(path);
  const auto node = find(abs);
  if (!node) return failed(ENOENT);
  if (!node->dir) return failed(ENOTDIR);
  cwd_ = abs;
  return {};
}

igm::Result<std::vector<std::string>> MemoryFs::list(const std::string& dir) {
  const std::string abs = absolute(dir.empty() ? "." : dir);
  const auto node = find(abs);
  if (!node) return failed(ENOENT);
  if (!node->dir) return failed(ENOTDIR);
  std::vector<std::string> names;
  const std::string prefix = abs == "/" ? "/" : abs + "/";
  // Sorted keys put the paths under the prefix side by side, so the walk ends at the first that
  // differs. The prefix's closing slash keeps "/c/LORD2" out of a list of "/c/LORD". Deeper paths
  // are skipped by their slash, and the root by its empty rest.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& p = it->first;
    if (p.compare(0, prefix.size(), prefix) != 0) break;
    const std::string rest = p.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

// A lock of one open file, as a POSIX open-file lock: another open of the
// same file, in this process too, is refused while they conflict.
igm::Status MemoryFs::lock(int fd, bool exclusive) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  // Two locks conflict when either is exclusive. The descriptor's own lock is skipped, so it can
  // go from shared to exclusive or back. A refusal comes at once, without waiting, and leaves the
  // lock already held.
  for (const auto& [other_fd, other] : open_) {
    if (other_fd == fd || other.node != f->node || other.lock == Lock::kNone) continue;
    if (exclusive || other.lock == Lock::kExclusive) return failed(EAGAIN);
  }
  f->lock = exclusive ? Lock::kExclusive : Lock::kShared;
  return {};
}

// Unlocking a descriptor that holds no lock succeeds too.
igm::Status MemoryFs::unlock(int fd) {
  OpenFile* f = file(fd);
  if (!f) return failed(EBADF);
  f->lock = Lock::kNone;
  return {};
}

}  // namespace fuzzing
