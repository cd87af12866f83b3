// DOS-style file access on Linux: drive letters mapped through
// ZOZORI_DRIVE_<X>, "\" or "/" between components, names matched without
// regard to case, DOS error numbers, whole-file replacement by rename, and
// advisory locks for read-modify-write cycles between nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "igm/environment.h"
#include "igm/fs.h"

namespace igm {

// DOS error numbers the kit gives meaning to.
enum DosError : int {
  kIllegalFunctionCall = 5,
  kFileNotFound = 53,
  kInputPastEnd = 62,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
};

// The DOS number for a failed call's -errno.
int dos_error_from_errno(int neg_errno);

// True when the path begins with a drive letter and a colon ("C:").
bool has_drive_letter(std::string_view path);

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

// Turns DOS-style names into host paths. Directories are looked up once
// a run: the installation's directories do not move while a door runs.
class DosPaths {
 public:
  DosPaths(FileSystem& fs, const Environment& env) : fs_(fs), env_(env) {}

  // The host path of `dos_path`. Each existing component is found by its
  // exact name, else by its spelling in capitals, else in lower case, else
  // by a case-insensitive match in its directory; the first missing
  // component and everything after it keep the spelling given. A drive
  // without a mapping yields a path that does not exist.
  std::string resolve(std::string_view dos_path) const;

  // True when the path names a regular file.
  bool file_exists(std::string_view dos_path) const;

  // The setting that the path's drive letter lacks ("ZOZORI_DRIVE_C" for
  // "C:\LORD\" while that variable is unset or empty); "" when the path has
  // no drive letter or its drive is mapped.
  std::string missing_drive_setting(std::string_view dos_path) const;

 private:
  // Resolves as above. With `found`, also tells whether the path names
  // something, and `st` gets its status.
  std::string resolve(std::string_view dos_path, struct stat* st, bool* found) const;
  // The name in `dir` that `name` stands for, "" when there is none.
  std::string find_entry(const std::string& dir, const std::string& name, struct stat* st) const;

  FileSystem& fs_;
  const Environment& env_;
  // Directories found so far: an absolute host directory and a component
  // in capitals, to the host path of the directory the component names.
  mutable std::unordered_map<std::string, std::string> directories_;
  // The last name found, for the one resolve that comes next: a file is
  // tested for and then opened, and the second look finds what the first
  // did.
  mutable std::string last_dos_, last_host_;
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
  // Reading when nothing is left throws error 62.
  std::string read_line();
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
  void fail(int neg_errno);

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

// Holds an exclusive advisory lock for a read-modify-write cycle of the
// file `host_path` (created empty when missing). Never waits: a lock held
// by another node throws RuntimeError 70 with lock_held(), for the kit's
// wait-and-retry. Survives the file being replaced by rename: the lock is
// taken again on the new file until the lock and the name agree.
class FileLock {
 public:
  FileLock(FileSystem& fs, const std::string& host_path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  FileSystem& fs_;
  int fd_ = -1;
};

// Writes `contents` to a temporary file, forces it to disk and renames it
// over `host_path`, so that the file is always either old or new, whole.
// The temporary file is made new, by this process alone, in the directory
// of the file that `host_path` stands for (a symlink stays a symlink and
// its target is replaced), under `process_temp_name(temp_name)`; what a
// killed process of this machine left under such a name goes first. The
// new file keeps the old one's mode, and its owner and group where
// permitted.
void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  std::string_view contents);

// The temporary file's name of this process: the last component of
// `temp_name`, ".", the host's name, ".", the process id.
std::string process_temp_name(std::string_view temp_name);

// Appends the bytes in one write on a descriptor opened for appending, so
// that entries of several nodes never interleave, all or nothing: a short
// write (a full disk) is cut off again and reported as error 75. Holds the
// file's lock meanwhile (RuntimeError 70 with lock_held() when another node
// has it), unless the caller holds it already.
enum class AppendLock { kTake, kHeldByCaller };
void append_whole(FileSystem& fs, const std::string& host_path, std::string_view bytes,
                  AppendLock lock = AppendLock::kTake);

}  // namespace igm
