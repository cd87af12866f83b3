#include "igm/dosfs.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "igm/errors.h"

namespace igm {
namespace {

constexpr size_t kChunk = 64 * 1024;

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

[[noreturn]] void throw_errno(int neg_errno) {
  throw RuntimeError(dos_error_from_errno(neg_errno));
}

std::string parent_dir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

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
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
    const auto root = env_.get(std::string("ZOZORI_DRIVE_") + drive);
    // An unmapped drive is a path that does not exist, as on a PC without it.
    cur = root && !root->empty() ? *root : std::string("/nonexistent/ZOZORI_DRIVE_") + drive;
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
  if (fd < 0) throw_errno(fd);
  struct stat st {};
  if (fs.fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    fs.close(fd);
    throw RuntimeError(kPathFileAccessError);
  }
  DosFile f;
  f.fs_ = &fs;
  f.fd_ = fd;
  f.path_ = host_path;
  f.mode_ = mode;
  return f;
}

void DosFile::fail(int neg_errno) { throw_errno(neg_errno); }

void DosFile::fill() {
  if (in_eof_) return;
  if (in_pos_ > 0) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
  // Read into a buffer of the file's own, made once and never cleared: a
  // small file costs only its bytes, and the stack stays small.
  if (!chunk_) chunk_.reset(new char[kChunk]);
  const ssize_t n = fs_->read(fd_, chunk_.get(), kChunk);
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
  if (at_end()) throw RuntimeError(kInputPastEnd);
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
    if (fd < 0) throw_errno(fd);
    const int r = fs_.lock(fd, true, true);
    if (r < 0) {
      fs_.close(fd);
      throw_errno(r);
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

void replace_file(FileSystem& fs, const std::string& host_path, const std::string& temp_host_path,
                  std::string_view contents) {
  DosFile temp = DosFile::open(fs, temp_host_path, OpenMode::kOutput);
  try {
    temp.write(contents);
    temp.sync();
    temp.close();
  } catch (const RuntimeError&) {
    temp = DosFile();
    fs.unlink(temp_host_path);
    throw;
  }
  const int r = fs.rename(temp_host_path, host_path);
  if (r < 0) {
    fs.unlink(temp_host_path);
    throw_errno(r);
  }
  // The rename itself reaches the disk with the directory.
  const int dir = fs.open(parent_dir(host_path), O_RDONLY | O_DIRECTORY, 0);
  if (dir >= 0) {
    fs.fsync(dir);
    fs.close(dir);
  }
}

void append_whole(FileSystem& fs, const std::string& host_path, std::string_view bytes) {
  const int fd = fs.open(host_path, O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (fd < 0) throw_errno(fd);
  const ssize_t n = fs.write(fd, bytes.data(), bytes.size());
  const int err =
      n < 0 ? static_cast<int>(n) : (static_cast<size_t>(n) < bytes.size() ? -ENOSPC : 0);
  fs.close(fd);
  if (err < 0) throw_errno(err);
}

}  // namespace igm
