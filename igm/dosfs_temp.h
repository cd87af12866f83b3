// The temporary file of a save, named after this machine and process so
// that nodes sharing a directory never write to each other's, and what a
// killed save left behind.
#pragma once

#include <string>
#include <string_view>

#include "igm/fs.h"

namespace igm {

// The temporary file's name of this process: the last component of
// `temp_name`, ".", the host's name, ".", the process id.
std::string process_temp_name(FileSystem& fs, std::string_view temp_name);

struct TempFile {
  int fd;  // open for writing
  std::string path;
};

// A new temporary file under `process_temp_name(temp_name)` in the host
// directory `dir`, made by this process alone: O_EXCL and O_NOFOLLOW, so
// that a link or a file planted at the name is never written through. What
// a process of this machine that is gone left under such a name goes
// first, when it is a regular file of this user's (looked for once a run
// in each directory; a leftover at this process's own name, every time);
// anything else stays, and the next free name ("-1", "-2", ...) is taken. Throws RuntimeError
// naming `for_path`, the file the temporary one is for.
TempFile create_temp_file(FileSystem& fs, const std::string& dir, std::string_view temp_name,
                          const std::string& for_path);

}  // namespace igm
