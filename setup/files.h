// The files vmoth-setup reads and changes, through the same file interface
// and the same locks as the door, so that what it does while nodes play
// is a step between theirs, never in the middle of one.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "igm/dosfs.h"
#include "igm/fs.h"

namespace setup {

// The file system vmoth-setup works on: the real one.
igm::FileSystem& files();

// What a failed call's errno means, in the system's words.
std::string reason(const igm::Status& failed);

// The status of `path`, following symbolic links; nullopt when there is
// nothing there (or it cannot be looked at).
std::optional<struct stat> status_of(const std::string& path);
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);
// The same file or directory, by whatever names.
bool same_file(const std::string& a, const std::string& b);

// A host path without "." and ".." parts and without a trailing "/";
// a relative one is taken from the current directory.
std::string absolute(std::string_view path);

// The whole file; nullopt when there is none. Throws SetupError naming
// the path and the reason when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// Replaces `path` whole, as the door replaces its files. Throws SetupError.
void write_file(const std::string& path, std::string_view temp_name, std::string_view bytes);

// The lock a door takes for a read-modify-write cycle of `path` (which it
// creates when missing), waited for while a node holds it. Throws
// SetupError when the lock cannot be had, or not within half a minute.
std::unique_ptr<igm::FileLock> wait_for_lock(const std::string& path);

}  // namespace setup
