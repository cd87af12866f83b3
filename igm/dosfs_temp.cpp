#include "igm/dosfs_temp.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <vector>

#include "igm/dosfs_errors.h"
#include "igm/dosfs_open.h"
#include "igm/dosfs_paths.h"

namespace igm {
namespace {

// This machine among those that share the directory, as a name can hold it.
std::string host_part(FileSystem& fs) {
  std::string name;
  for (const char c : fs.host_name()) {
    if (name.size() == 64) break;
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_') name += c;
  }
  return name.empty() ? std::string("host") : name;
}

std::string base_of(std::string_view temp_name) {
  const size_t slash = temp_name.rfind('/');
  if (slash != std::string_view::npos) temp_name.remove_prefix(slash + 1);
  return std::string(temp_name);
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

// Only a regular file of this user's may go: a link, a directory or
// another user's file at a temporary name is not ours to remove, though
// the directory would let us.
bool ours_to_remove(FileSystem& fs, const std::string& path) {
  struct stat st {};
  return fs.lstat(path, &st).is_ok() && S_ISREG(st.st_mode) && st.st_uid == fs.effective_uid();
}

// What a process of this machine left when it was killed in the middle of
// a save: a file of ours under a temporary name of `base` whose process is
// gone. Those of live processes, and of other machines (whose processes
// cannot be asked), stay.
void remove_dead_leftovers(FileSystem& fs, const std::string& dir, const std::string& prefix) {
  const Result<std::vector<std::string>> names = fs.list(dir);
  if (!names) return;
  const pid_t self = fs.process_id();
  for (const std::string& name : *names) {
    const pid_t pid = temp_name_pid(name, prefix);
    if (pid <= 0 || pid == self || fs.process_alive(pid)) continue;
    const std::string path = join_path(dir, name);
    if (ours_to_remove(fs, path)) (void)fs.unlink(path);
  }
}

}  // namespace

std::string process_temp_name(FileSystem& fs, std::string_view temp_name) {
  return base_of(temp_name) + "." + host_part(fs) + "." + std::to_string(fs.process_id());
}

TempFile create_temp_file(FileSystem& fs, const std::string& dir, std::string_view temp_name,
                          const std::string& for_path) {
  const std::string name = process_temp_name(fs, temp_name);
  const std::string prefix = name.substr(0, name.rfind('.') + 1);
  if (fs.first_look_for_leftovers(join_path(dir, prefix))) remove_dead_leftovers(fs, dir, prefix);
  constexpr int kNames = 8;
  for (int n = 0; n < kNames; ++n) {
    const std::string path = join_path(dir, n == 0 ? name : name + "-" + std::to_string(n));
    for (bool cleared = false;; cleared = true) {
      const Result<int> fd = fs.open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kNewFileMode);
      if (fd) return {*fd, path};
      if (fd.status().error_number() != EEXIST) throw_file_error(fd.status(), for_path);
      // A leftover of an earlier process that had our number.
      if (cleared || !ours_to_remove(fs, path)) break;
      (void)fs.unlink(path);
    }
  }
  throw_file_error(Status::system(EEXIST), for_path);
}

}  // namespace igm
