// Writing a shared file whole: replaced by rename, or appended to in one
// write, so that no reader and no other node ever sees half of it.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "igm/fs.h"

namespace igm {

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
// The same with the contents in pieces, written one after another: a file
// rewritten around a small change is never joined in memory first.
void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  std::span<const std::string_view> pieces);

// Where a replacement's bytes go as they are made: into the temporary
// file. A write that fails throws the RuntimeError that replace_file
// throws for it.
class ReplaceWriter {
 public:
  void write(std::string_view bytes);

 private:
  friend void replace_file(FileSystem&, const std::string&, std::string_view,
                           const std::function<void(ReplaceWriter&)>&);
  ReplaceWriter(FileSystem& fs, int fd, const std::string& host_path)
      : fs_(fs), fd_(fd), host_path_(host_path) {}
  FileSystem& fs_;
  int fd_;
  const std::string& host_path_;
};

// The same with the contents written by `produce` as it makes them, so
// that a file rewritten as it is read is never held whole in memory. An
// exception out of `produce` leaves the old file as it was, and no
// temporary file, and goes on to the caller.
void replace_file(FileSystem& fs, const std::string& host_path, std::string_view temp_name,
                  const std::function<void(ReplaceWriter&)>& produce);

// Appends the bytes in one write on a descriptor opened for appending, so
// that entries of several nodes never interleave, all or nothing: a short
// write (a full disk) is cut off again and reported as error 75. Holds the
// file's lock meanwhile (RuntimeError 70 with lock_held() when another node
// has it), unless the caller holds it already.
enum class AppendLock { kTake, kHeldByCaller };
void append_whole(FileSystem& fs, const std::string& host_path, std::string_view bytes,
                  AppendLock lock = AppendLock::kTake);

}  // namespace igm
