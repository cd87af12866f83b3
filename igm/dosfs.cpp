#include "igm/dosfs.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "igm/errors.h"

namespace igm {
namespace {

constexpr size_t kChunk = 64 * 1024;
// The least a file's buffer holds: a small file that grows while it is
// read is still read in pieces of some size.
constexpr size_t kSmallChunk = 1024;

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

[[noreturn]] void throw_errno(int neg_errno, const std::string& path) {
  throw RuntimeError::system(dos_error_from_errno(neg_errno), -neg_errno, path);
}

// A lock that was not granted: held by another node, or refused.
[[noreturn]] void throw_lock_error(int neg_errno, const std::string& path) {
  if (neg_errno == -EAGAIN) throw RuntimeError(kPermissionDenied, path, true);
  throw_errno(neg_errno, path);
}

std::string parent_dir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// This machine among those that share the directory, as a name can hold it.
const std::string& host_name() {
  static const std::string host = [] {
    char buf[256] = {};
    std::string name;
    if (gethostname(buf, sizeof buf - 1) == 0) {
      for (const char* p = buf; *p != '\0' && name.size() < 64; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '.' || *p == '_')
          name += *p;
      }
    }
    return name.empty() ? std::string("host") : name;
  }();
  return host;
}

// The process id in a temporary name of this machine, "<base>.<host>.<pid>"
// with an optional "-<n>"; 0 when the name is none.
pid_t temp_name_pid(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  const size_t digits = name.find_first_not_of("0123456789");
  const std::string_view number = name.substr(0, digits);
  if (number.empty() || number.size() > 9) return 0;
  if (digits != std::string_view::npos && name[digits] != '-') return 0;
  return static_cast<pid_t>(std::stol(std::string(number)));
}

// What a process of this machine left when it was killed in the middle of
// a save: a regular file of ours under a temporary name of `base` whose
// process is gone. Those of live processes, and of other machines (whose
// processes cannot be asked), stay.
void remove_dead_leftovers(FileSystem& fs, const std::string& dir, const std::string& base) {
  const std::string prefix = base + "." + host_name() + ".";
  std::vector<std::string> names;
  if (fs.list(dir, names) != 0) return;
  for (const std::string& name : names) {
    const pid_t pid = temp_name_pid(name, prefix);
    if (pid <= 0 || pid == getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = join(dir, name);
    struct stat st {};
    if (fs.lstat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) fs.unlink(path);
  }
}

// The file that `path` stands for: symlinks followed to the end; the last
// one may point to a file that does not exist yet.
std::string link_target(FileSystem& fs, const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (fs.lstat(at, &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    if (links == kMaxLinks) throw_errno(-ELOOP, path);
    std::string to;
    const int r = fs.readlink(at, to);
    if (r < 0) throw_errno(r, path);
    at = !to.empty() && to[0] == '/' ? to : join(parent_dir(at), to);
  }
}

struct TempFile {
  int fd;
  std::string path;
};

// A new temporary file `base`.<host>.<pid> in `dir`, made by this process
// alone: O_EXCL and O_NOFOLLOW, so that a link or a file planted at the
// name is never written through. A leftover of an earlier process that had
// our number is removed when it is a regular file of ours; anything else at
// the name is left alone and the next name is taken.
TempFile create_temp(FileSystem& fs, const std::string& dir, const std::string& base,
                     const std::string& for_path) {
  remove_dead_leftovers(fs, dir, base);
  const std::string name = base + "." + host_name() + "." + std::to_string(getpid());
  constexpr int kNames = 8;
  for (int n = 0; n < kNames; ++n) {
    const std::string path = join(dir, n == 0 ? name : name + "-" + std::to_string(n));
    for (bool cleared = false;; cleared = true) {
      const int fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (fd >= 0) return {fd, path};
      if (fd != -EEXIST) throw_errno(fd, for_path);
      struct stat st {};
      if (cleared || fs.lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        break;
      fs.unlink(path);
    }
  }
  throw_errno(-EEXIST, for_path);
}

// The new file takes the old one's owner and group where this process may
// give them (root may; a member of the group may give the group), then its
// mode, last, since a change of owner clears the set-id bits.
void keep_owner_and_mode(FileSystem& fs, int fd, const struct stat& old) {
  if (fs.fchown(fd, old.st_uid, old.st_gid) != 0) fs.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  fs.fchmod(fd, old.st_mode & 07777);
}

std::string drive_setting(char letter) {
  return std::string("ZOZORI_DRIVE_") +
         static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

}  // namespace

bool has_drive_letter(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

int dos_error_from_errno(int neg_errno) {
  switch (-neg_errno) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      return kPermissionDenied;
    default:
      return kPathFileAccessError;
  }
}

std::string DosPaths::find_entry(const std::string& dir, const std::string& name,
                                 struct stat* st) const {
  // Most names are spelled as they are on disk, or in one case throughout
  // (the kit upper-cases the command line): a stat each, no listing.
  std::string tried[3] = {name, name, name};
  for (char& c : tried[1]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : tried[2]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && (tried[k] == name || (k == 2 && tried[2] == tried[1]))) continue;
    if (fs_.stat(join(dir, tried[k]), st) == 0) return tried[k];
  }
  std::vector<std::string> names;
  if (fs_.list(dir.empty() ? "." : dir, names) != 0) return {};
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (same_name(n, name) && fs_.stat(join(dir, n), st) == 0) return n;
  }
  return {};
}

std::string DosPaths::resolve(std::string_view dos_path) const {
  if (!last_dos_.empty() && dos_path == last_dos_) {
    last_dos_.clear();
    return std::move(last_host_);
  }
  struct stat st {};
  return resolve(dos_path, &st, nullptr);
}

std::string DosPaths::resolve(std::string_view dos_path, struct stat* st, bool* found) const {
  last_dos_.clear();
  std::string p(dos_path);
  std::replace(p.begin(), p.end(), '\\', '/');

  std::string cur;
  if (has_drive_letter(p)) {
    const std::string setting = drive_setting(p[0]);
    const auto root = env_.get(setting);
    // An unmapped drive is a path that does not exist, as on a PC without it.
    cur = root && !root->empty() ? *root : "/nonexistent/" + setting;
    p.erase(0, 2);
  } else if (!p.empty() && p[0] == '/') {
    cur = "/";
  }
  // Relative names depend on the current directory, which changes.
  const bool absolute = !cur.empty();

  bool missing = false;
  bool known = false;  // what `cur` names was found (and `st` describes it)
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (missing || comp == "..") {
      cur = join(cur, comp);
      known = false;
      continue;
    }
    std::string key;
    if (absolute) {
      key = cur + '/';
      for (char c : comp) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (const auto it = directories_.find(key); it != directories_.end()) {
        cur = it->second;
        known = false;  // a directory, its status not taken
        continue;
      }
    }
    const std::string name = find_entry(cur, comp, st);
    if (name.empty()) {
      missing = true;
      known = false;
      cur = join(cur, comp);
      continue;
    }
    cur = join(cur, name);
    known = true;
    if (absolute && S_ISDIR(st->st_mode)) directories_.emplace(std::move(key), cur);
  }
  if (cur.empty()) cur = ".";
  if (found != nullptr) *found = known || (!missing && fs_.stat(cur, st) == 0);
  return cur;
}

bool DosPaths::file_exists(std::string_view dos_path) const {
  struct stat st {};
  bool found = false;
  std::string host = resolve(dos_path, &st, &found);
  if (!found || !S_ISREG(st.st_mode)) return false;
  last_dos_ = dos_path;
  last_host_ = std::move(host);
  return true;
}

std::string DosPaths::missing_drive_setting(std::string_view dos_path) const {
  if (!has_drive_letter(dos_path)) return "";
  const std::string setting = drive_setting(dos_path[0]);
  const auto root = env_.get(setting);
  return root && !root->empty() ? "" : setting;
}

DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) fs_->close(fd_);
    fs_ = other.fs_;
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    in_ = std::move(other.in_);
    in_pos_ = other.in_pos_;
    in_eof_ = other.in_eof_;
    chunk_ = std::move(other.chunk_);
    chunk_size_ = other.chunk_size_;
    out_ = std::move(other.out_);
    other.fd_ = -1;
  }
  return *this;
}

DosFile::~DosFile() {
  if (fd_ >= 0) {
    if (!out_.empty()) fs_->write(fd_, out_.data(), out_.size());
    fs_->close(fd_);
  }
}

DosFile DosFile::open(FileSystem& fs, const std::string& host_path, OpenMode mode) {
  int flags = O_RDONLY;
  switch (mode) {
    case OpenMode::kRandom:
      flags = O_RDWR | O_CREAT;
      break;
    case OpenMode::kExistingRandom:
      flags = O_RDWR;
      break;
    case OpenMode::kBinary:
    case OpenMode::kInput:
      flags = O_RDONLY;
      break;
    case OpenMode::kOutput:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::kAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      break;
  }
  const int fd = fs.open(host_path, flags, 0666);
  if (fd < 0) throw_errno(fd, host_path);
  struct stat st {};
  const bool stated = fs.fstat(fd, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    fs.close(fd);
    throw RuntimeError::system(kPathFileAccessError, EISDIR, host_path);
  }
  DosFile f;
  f.chunk_size_ = kChunk;
  // Most text files are far smaller than a read can bring: their buffer
  // holds them whole, and a door's few of them never reach past the pages
  // it has already touched.
  if (stated && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(kChunk)) {
    f.chunk_size_ = std::max(static_cast<size_t>(st.st_size) + 1, kSmallChunk);
  }
  f.fs_ = &fs;
  f.fd_ = fd;
  f.path_ = host_path;
  f.mode_ = mode;
  return f;
}

void DosFile::fail(int neg_errno) { throw_errno(neg_errno, path_); }

void DosFile::fill() {
  if (in_eof_) return;
  if (in_pos_ > 0) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
  // Read into a buffer of the file's own, made once and never cleared: a
  // small file costs only its bytes, and the stack stays small.
  if (!chunk_) chunk_.reset(new char[chunk_size_]);
  const ssize_t n = fs_->read(fd_, chunk_.get(), chunk_size_);
  if (n < 0) fail(static_cast<int>(n));
  if (n == 0) {
    in_eof_ = true;
    return;
  }
  const size_t kept = in_.size();
  in_.append(chunk_.get(), static_cast<size_t>(n));
  // Text files of the DOS world end at a Ctrl-Z. Only the new bytes can
  // hold one: an earlier one would have ended the file already.
  const void* ctrl_z = std::memchr(in_.data() + kept, '\x1a', static_cast<size_t>(n));
  if (ctrl_z != nullptr) {
    in_.resize(static_cast<size_t>(static_cast<const char*>(ctrl_z) - in_.data()));
    in_eof_ = true;
  }
}

bool DosFile::at_end() {
  while (in_pos_ >= in_.size() && !in_eof_) fill();
  return in_pos_ >= in_.size();
}

// Where the line that starts at `from` ends: its first CR or LF, or the
// end of the buffer. Two searches a line, not one a byte.
size_t DosFile::line_stop(size_t from) const {
  const char* begin = in_.data() + from;
  const size_t left = in_.size() - from;
  const void* lf = std::memchr(begin, '\n', left);
  const size_t before_lf = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - begin)
                                         : left;
  const void* cr = std::memchr(begin, '\r', before_lf);
  return from + (cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - begin)
                               : before_lf);
}

std::string DosFile::read_line() {
  if (at_end()) throw RuntimeError(kInputPastEnd, path_);
  size_t scanned = 0;  // bytes of this line already known to hold no line end
  while (true) {
    const size_t stop = line_stop(in_pos_ + scanned);
    // A CR as the last byte read may be the first half of a CR LF.
    if (stop == in_.size() || (in_[stop] == '\r' && stop + 1 == in_.size())) {
      if (!in_eof_) {
        scanned = stop - in_pos_;
        fill();
        continue;
      }
      if (stop == in_.size()) {
        std::string line = in_.substr(in_pos_);
        in_pos_ = in_.size();
        return line;
      }
    }
    std::string line = in_.substr(in_pos_, stop - in_pos_);
    in_pos_ = stop + 1;
    if (in_[stop] == '\r' && in_pos_ < in_.size() && in_[in_pos_] == '\n') ++in_pos_;
    return line;
  }
}

void DosFile::write(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kChunk) flush();
}

void DosFile::write_line(std::string_view text) {
  write(text);
  write("\r\n");
}

void DosFile::flush() {
  size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = fs_->write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0) {
      out_.clear();
      fail(static_cast<int>(n));
    }
    if (n == 0) {
      out_.clear();
      fail(-ENOSPC);
    }
    done += static_cast<size_t>(n);
  }
  out_.clear();
}

void DosFile::sync() {
  flush();
  const int r = fs_->fsync(fd_);
  if (r < 0) fail(r);
}

int64_t DosFile::size() {
  struct stat st {};
  const int r = fs_->fstat(fd_, &st);
  if (r < 0) fail(r);
  return st.st_size;
}

size_t DosFile::read_at(int64_t offset, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = fs_->pread(fd_, static_cast<char*>(buf) + done, n - done,
                                 offset + static_cast<int64_t>(done));
    if (r < 0) fail(static_cast<int>(r));
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void DosFile::write_at(int64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = fs_->pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                                  offset + static_cast<int64_t>(done));
    if (r < 0) fail(static_cast<int>(r));
    if (r == 0) fail(-ENOSPC);
    done += static_cast<size_t>(r);
  }
}

void DosFile::close() {
  if (fd_ < 0) return;
  int err = 0;
  try {
    flush();
  } catch (const RuntimeError&) {
    fs_->close(fd_);
    fd_ = -1;
    throw;
  }
  err = fs_->close(fd_);
  fd_ = -1;
  if (err < 0) fail(err);
}

FileLock::FileLock(FileSystem& fs, const std::string& host_path) : fs_(fs) {
  while (true) {
    const int fd = fs_.open(host_path, O_RDWR | O_CREAT, 0666);
    if (fd < 0) throw_errno(fd, host_path);
    const int r = fs_.lock(fd, true);
    if (r < 0) {
      fs_.close(fd);
      throw_lock_error(r, host_path);
    }
    // Another node may have replaced the file while we waited; our lock
    // then sits on the old file and serialises nothing.
    struct stat held = {};
    struct stat named = {};
    if (fs_.fstat(fd, &held) == 0 && fs_.stat(host_path, &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      fd_ = fd;
      return;
    }
    fs_.close(fd);
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) {
    fs_.unlock(fd_);
    fs_.close(fd_);
  }
}

namespace {

std::string temp_base(std::string_view temp_name) {
  const size_t slash = temp_name.rfind('/');
  if (slash != std::string_view::npos) temp_name.remove_prefix(slash + 1);
  return std::string(temp_name);
}

}  // namespace

std::string process_temp_name(std::string_view temp_name) {
  return temp_base(temp_name) + "." + host_name() + "." + std::to_string(getpid());
}

void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  std::string_view contents) {
  // A rename cannot follow a link: it would put a file where the link was.
  // The link's target is replaced instead, from its own directory.
  const std::string target = link_target(fs, host_path);
  struct stat old {};
  const bool had_old = fs.stat(target, &old) == 0;
  const TempFile temp = create_temp(fs, parent_dir(target), temp_base(temp_name), host_path);
  if (had_old) keep_owner_and_mode(fs, temp.fd, old);
  int err = 0;
  for (size_t done = 0; err == 0 && done < contents.size();) {
    const ssize_t n = fs.write(temp.fd, contents.data() + done, contents.size() - done);
    if (n <= 0) {
      err = n < 0 ? static_cast<int>(n) : -ENOSPC;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (err == 0) err = fs.fsync(temp.fd);
  const int closed = fs.close(temp.fd);
  if (err == 0) err = closed;
  if (err == 0) err = fs.rename(temp.path, target);
  if (err < 0) {
    fs.unlink(temp.path);
    throw_errno(err, host_path);
  }
  // The rename itself reaches the disk with the directory.
  const int dir = fs.open(parent_dir(target), O_RDONLY | O_DIRECTORY, 0);
  if (dir >= 0) {
    fs.fsync(dir);
    fs.close(dir);
  }
}

void append_whole(FileSystem& fs, const std::string& host_path, std::string_view bytes,
                  AppendLock lock) {
  const int fd = fs.open(host_path, O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd < 0) throw_errno(fd, host_path);
  // Our other nodes append only under the lock, so that nothing of theirs
  // can come in behind a fragment that is about to be cut off.
  if (lock == AppendLock::kTake) {
    const int r = fs.lock(fd, true);
    if (r < 0) {
      fs.close(fd);
      throw_lock_error(r, host_path);
    }
  }
  struct stat st {};
  int err = fs.fstat(fd, &st);
  if (err == 0) {
    const ssize_t n = fs.write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      err = static_cast<int>(n);
    } else if (static_cast<size_t>(n) < bytes.size()) {
      // A full disk took part of it: the part goes again.
      err = -ENOSPC;
      fs.ftruncate(fd, st.st_size);
    }
  }
  if (lock == AppendLock::kTake) fs.unlock(fd);
  fs.close(fd);
  if (err < 0) throw_errno(err, host_path);
}

}  // namespace igm
