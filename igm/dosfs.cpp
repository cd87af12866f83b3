#include "igm/dosfs.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

std::string DosPaths::resolve(std::string_view dos_path) const {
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

  bool missing = false;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    if (missing || comp == "..") {
      cur = join(cur, comp);
      continue;
    }
    const std::string exact = join(cur, comp);
    struct stat st {};
    if (fs_.stat(exact, &st) == 0) {
      cur = exact;
      continue;
    }
    std::vector<std::string> names;
    if (fs_.list(cur.empty() ? "." : cur, names) == 0) {
      std::sort(names.begin(), names.end());
      auto it = std::find_if(names.begin(), names.end(),
                             [&](const std::string& n) { return same_name(n, comp); });
      if (it != names.end()) {
        cur = join(cur, *it);
        continue;
      }
    }
    missing = true;
    cur = exact;
  }
  if (cur.empty()) cur = ".";
  return cur;
}

bool DosPaths::file_exists(std::string_view dos_path) const {
  struct stat st {};
  return fs_.stat(resolve(dos_path), &st) == 0 && S_ISREG(st.st_mode);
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
  char buf[kChunk];
  const ssize_t n = fs_->read(fd_, buf, sizeof buf);
  if (n < 0) fail(static_cast<int>(n));
  if (n == 0) {
    in_eof_ = true;
    return;
  }
  in_.append(buf, static_cast<size_t>(n));
  // Text files of the DOS world end at a Ctrl-Z.
  const size_t ctrl_z = in_.find('\x1a');
  if (ctrl_z != std::string::npos) {
    in_.resize(ctrl_z);
    in_eof_ = true;
  }
}

bool DosFile::at_end() {
  while (in_pos_ >= in_.size() && !in_eof_) fill();
  return in_pos_ >= in_.size();
}

std::string DosFile::read_line() {
  if (at_end()) throw RuntimeError(kInputPastEnd);
  while (true) {
    const size_t stop = in_.find_first_of("\r\n", in_pos_);
    if (stop == std::string::npos || (in_[stop] == '\r' && stop + 1 == in_.size())) {
      if (!in_eof_) {
        fill();
        continue;
      }
      if (stop == std::string::npos) {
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
