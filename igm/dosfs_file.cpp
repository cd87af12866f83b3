#include "igm/dosfs_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "igm/dosfs_errors.h"
#include "igm/dosfs_open.h"
#include "igm/errors.h"

namespace igm {
namespace {

constexpr size_t kChunk = 64 * 1024;
// The least a file's buffer holds: a small file that grows while it is
// read is still read in pieces of some size.
constexpr size_t kSmallChunk = 1024;

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRandom:
      return O_RDWR | O_CREAT;
    case OpenMode::kExistingRandom:
      return O_RDWR;
    case OpenMode::kBinary:
    case OpenMode::kInput:
      return O_RDONLY;
    case OpenMode::kOutput:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::kAppend:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

}  // namespace

DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) (void)fs_->close(fd_);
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
  // Whoever wanted to hear of a failure called close().
  if (fd_ >= 0) {
    if (!out_.empty()) (void)fs_->write(fd_, out_.data(), out_.size());
    (void)fs_->close(fd_);
  }
}

DosFile DosFile::open(FileSystem& fs, const std::string& host_path, OpenMode mode) {
  const Result<int> opened = open_regular(fs, host_path, open_flags(mode));
  if (!opened) throw_file_error(opened.status(), host_path);
  const int fd = *opened;
  struct stat st {};
  const bool stated = fs.fstat(fd, &st).is_ok();
  DosFile f;
  f.chunk_size_ = kChunk;
  // Most text files are far smaller than a read can bring: their buffer
  // holds them whole, and a door's few of them never reach past the pages
  // it has already touched.
  if (stated && st.st_size < static_cast<off_t>(kChunk)) {
    f.chunk_size_ = std::max(static_cast<size_t>(st.st_size) + 1, kSmallChunk);
  }
  f.fs_ = &fs;
  f.fd_ = fd;
  f.path_ = host_path;
  f.mode_ = mode;
  return f;
}

void DosFile::fail(const Status& failed) { throw_file_error(failed, path_); }

void DosFile::fill() {
  if (in_eof_) return;
  if (in_pos_ > 0) {
    in_.erase(0, in_pos_);
    in_pos_ = 0;
  }
  // Read into a buffer of the file's own, made once and never cleared: a
  // small file costs only its bytes, and the stack stays small.
  if (!chunk_) chunk_.reset(new char[chunk_size_]);
  const Result<size_t> got = fs_->read(fd_, chunk_.get(), chunk_size_);
  if (!got) fail(got.status());
  const size_t n = *got;
  if (n == 0) {
    in_eof_ = true;
    return;
  }
  const size_t kept = in_.size();
  in_.append(chunk_.get(), n);
  // Text files of the DOS world end at a Ctrl-Z. Only the new bytes can
  // hold one: an earlier one would have ended the file already.
  const void* ctrl_z = std::memchr(in_.data() + kept, '\x1a', n);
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
  const size_t before_lf =
      lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - begin) : left;
  const void* cr = std::memchr(begin, '\r', before_lf);
  return from +
         (cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - begin) : before_lf);
}

std::string DosFile::read_line(size_t limit) {
  if (at_end()) throw RuntimeError(kInputPastEnd, path_);
  std::string line;
  // The line leaves the buffer as it comes, so that one longer than a
  // read never gathers in memory: what passes the limit, and every NUL,
  // is dropped on the way.
  const auto take = [&](size_t from, size_t to) {
    while (from < to && line.size() < limit) {
      const size_t end = std::min(to, from + (limit - line.size()));
      const void* nul = std::memchr(in_.data() + from, '\0', end - from);
      const size_t kept =
          nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - in_.data()) : end;
      line.append(in_, from, kept - from);
      from = nul != nullptr ? kept + 1 : end;
    }
  };
  while (true) {
    const size_t stop = line_stop(in_pos_);
    take(in_pos_, stop);
    if (stop == in_.size()) {  // no line end read yet
      in_pos_ = stop;
      if (in_eof_) return line;
      fill();
      continue;
    }
    // A CR as the last byte read may be the first half of a CR LF: it
    // stays for the next look.
    if (in_[stop] == '\r' && stop + 1 == in_.size() && !in_eof_) {
      in_pos_ = stop;
      fill();
      continue;
    }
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
    Result<size_t> n = fs_->write(fd_, out_.data() + done, out_.size() - done);
    // Nothing written and no error: the disk is full.
    if (n.is_ok() && *n == 0) n = Status::system(ENOSPC);
    if (!n) {
      out_.clear();
      fail(n.status());
    }
    done += *n;
  }
  out_.clear();
}

void DosFile::sync() {
  flush();
  if (const Status s = fs_->fsync(fd_); !s) fail(s);
}

int64_t DosFile::size() {
  struct stat st {};
  if (const Status s = fs_->fstat(fd_, &st); !s) fail(s);
  return st.st_size;
}

size_t DosFile::read_at(int64_t offset, void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const Result<size_t> r = fs_->pread(fd_, static_cast<char*>(buf) + done, n - done,
                                        offset + static_cast<int64_t>(done));
    if (!r) fail(r.status());
    if (*r == 0) break;
    done += *r;
  }
  return done;
}

void DosFile::write_at(int64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const Result<size_t> r = fs_->pwrite(fd_, static_cast<const char*>(buf) + done, n - done,
                                         offset + static_cast<int64_t>(done));
    if (!r) fail(r.status());
    if (*r == 0) fail(Status::system(ENOSPC));
    done += *r;
  }
}

void DosFile::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (const RuntimeError&) {
    (void)fs_->close(fd_);
    fd_ = -1;
    throw;
  }
  const Status closed = fs_->close(fd_);
  fd_ = -1;
  if (!closed) fail(closed);
}

}  // namespace igm
