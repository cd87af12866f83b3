// How the door opens a file by its name: a link at the name is followed
// only when it belongs to the door's user or to root (as the kernel's
// protected-symlinks rule has it for sticky directories), the open never
// waits (a FIFO with nobody at its other end), and only a regular file is
// taken: a directory, a FIFO or a device at the name is refused.
#pragma once

#include <sys/types.h>

#include <string>

#include "igm/fs.h"
#include "igm/status.h"

namespace igm {

// Files the door makes are its user's and its group's alone: another local
// user who could read one could hold a lock on it and stop every visit. A
// group stays, for nodes that run as several users of one group.
inline constexpr mode_t kNewFileMode = 0660;

// What `path` stands for, the links at its name followed one by one; the
// last may point to a file that does not exist yet. Fails (EACCES) at a
// link of another user, and (ELOOP) past as many links as the kernel
// follows.
Result<std::string> followed_name(FileSystem& fs, const std::string& path);

// Opens the regular file that `path` stands for, `flags` as for open(2)
// (with O_CREAT a new file gets kNewFileMode, less the umask). The
// descriptor is non-blocking, which changes nothing for a regular file.
Result<int> open_regular(FileSystem& fs, const std::string& path, int flags);

// Whether `st` is of something the door may replace or write: a regular
// file. Fails with what it is otherwise, naming `path`.
Status regular_file(const struct stat& st, const std::string& path);

}  // namespace igm
