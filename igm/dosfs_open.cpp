#include "igm/dosfs_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "igm/dosfs_paths.h"

namespace igm {

Result<std::string> followed_name(FileSystem& fs, const std::string& path) {
  constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (!fs.lstat(at, &st) || !S_ISLNK(st.st_mode)) return at;
    if (links == kMaxLinks) return Status::system(ELOOP, "too many links at " + path);
    // Anyone who may write to the directory may plant a link in it; one
    // planted by another user would have the door write where that user
    // chose, with the door's rights.
    if (st.st_uid != fs.effective_uid() && st.st_uid != 0) {
      return Status::system(EACCES, "the link " + at + " is of user " + std::to_string(st.st_uid) +
                                        ", neither the door's user nor root: not followed");
    }
    const Result<std::string> to = fs.readlink(at);
    if (!to) return to.status();
    at = !to->empty() && (*to)[0] == '/' ? *to : join_path(parent_dir(at), *to);
  }
}

Status regular_file(const struct stat& st, const std::string& path) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return Status::system(EISDIR, "a directory, not a file");
  const char* what = S_ISFIFO(st.st_mode)   ? "a FIFO"
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "no regular file";
  // ENXIO, as the kernel answers for a special file without its device:
  // waiting would not make it a file.
  return Status::system(ENXIO, std::string(what) + " at " + path + ", not a file");
}

Result<int> open_regular(FileSystem& fs, const std::string& path, int flags) {
  const Result<std::string> target = followed_name(fs, path);
  if (!target) return target.status();
  // O_NOFOLLOW: a link put at the name since it was looked at is not
  // followed unchecked.
  const Result<int> opened =
      fs.open(*target, flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
  if (!opened) return opened;
  struct stat st {};
  Status is_file = fs.fstat(*opened, &st);
  if (is_file) is_file = regular_file(st, *target);
  if (is_file) return opened;
  (void)fs.close(*opened);
  return is_file;
}

}  // namespace igm
