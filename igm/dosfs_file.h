// An open file of the door: DOS text lines read and written through a
// buffer, random access by offset, failures as DOS error numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "igm/fs.h"

namespace igm {

// The open modes of the shared open. kExistingRandom is random access to a
// file that must be there already: LORD's player file is never made anew.
enum class OpenMode : int {
  kRandom = 1,
  kBinary = 2,
  kInput = 3,
  kOutput = 4,
  kAppend = 5,
  kExistingRandom = 6,
};

// An open file. Failures throw RuntimeError with the DOS number.
class DosFile {
 public:
  DosFile() = default;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();  // closes without reporting; call close() to learn of errors

  static DosFile open(FileSystem& fs, const std::string& host_path, OpenMode mode);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& host_path() const { return path_; }

  // Text input. A line ends at CR LF, CR or LF; a Ctrl-Z ends the file.
  // A line gives at most `limit` bytes (the rest of it is skipped) and no
  // NUL: no text file of the door holds one. Reading when nothing is left
  // throws error 62.
  static constexpr size_t kLineLimit = 4096;
  std::string read_line(size_t limit = kLineLimit);
  bool at_end();

  // Text output: buffered, flushed by close() (and by flush()).
  void write(std::string_view bytes);
  void write_line(std::string_view text);  // text + CR LF
  void flush();
  // Flushes, then forces the data to disk.
  void sync();

  // Random access.
  int64_t size();
  // Reads up to n bytes at `offset`; returns how many were read.
  size_t read_at(int64_t offset, void* buf, size_t n);
  void write_at(int64_t offset, const void* buf, size_t n);

  // Reports a failed flush or close.
  void close();

 private:
  void fill();
  size_t line_stop(size_t from) const;
  [[noreturn]] void fail(const Status& failed);

  FileSystem* fs_ = nullptr;
  int fd_ = -1;
  std::string path_;
  OpenMode mode_ = OpenMode::kInput;
  std::string in_;
  size_t in_pos_ = 0;
  bool in_eof_ = false;
  std::unique_ptr<char[]> chunk_;  // what one read brings
  size_t chunk_size_ = 0;          // how much one read asks for, set at open
  std::string out_;
};

}  // namespace igm
