#include "setup/module_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "igm/dosfs.h"
#include "igm/errors.h"
#include "igm/fs.h"
#include "setup/setup_error.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

constexpr char kFileName[] = "3RDPARTY.DAT";
constexpr char kTempName[] = "3RDPARTY.TMP";

std::string errno_text(int error) { return std::strerror(error); }

// The file's bytes; nullopt when there is none.
std::optional<std::string> read_all(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw SetupError("cannot read " + path + ": " + errno_text(errno));
  }
  std::string bytes;
  char chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      throw SetupError("cannot read " + path + ": " + errno_text(error));
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

// What the kit's DOS numbers mean for a file being replaced.
std::string replace_failure(int number) {
  switch (number) {
    case igm::kFileNotFound:
      return "the directory has gone";
    case igm::kPermissionDenied:
      return "permission denied";
    default:
      return "the disk refused it (full, or read-only?)";
  }
}

// The kit's replace keeps the old file's owner where it may; where it may
// not, the sysop is told.
void warn_of_owner(const std::string& path, const struct stat& old,
                   std::vector<std::string>& warnings) {
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid)) {
    return;
  }
  warnings.push_back("the new " + std::string(kFileName) +
                     " belongs to you, not to its old owner (uid " + std::to_string(old.st_uid) +
                     ", gid " + std::to_string(old.st_gid) +
                     "); run vmoth-setup as that user to keep it");
}

}  // namespace

FileEdit edit_module_file(const std::string& lord_dir,
                          const std::function<Edited(std::string_view)>& edit, bool create) {
  igm::FileSystem& files = igm::posix_file_system();
  const igm::DosPaths paths(files, igm::Environment());
  FileEdit result;
  result.path = paths.resolve(lord_dir + "/" + kFileName);
  std::error_code ec;
  if (fs::is_symlink(result.path, ec)) {
    const fs::path target = fs::canonical(result.path, ec);
    if (ec) throw SetupError(result.path + " is a symbolic link to a file that is not there");
    result.path = target.string();
  }

  const std::optional<std::string> before = read_all(result.path);
  if (!before && !create) {
    result.missing = true;
    return result;
  }
  const Edited edited = edit(before.value_or(""));
  result.change = edited.change;
  if (before && edited.bytes == *before) return result;

  std::optional<struct stat> old;
  if (struct stat st{}; before && ::stat(result.path.c_str(), &st) == 0) old = st;
  try {
    igm::replace_file(files, result.path, kTempName, edited.bytes);
  } catch (const igm::RuntimeError& e) {
    throw SetupError("cannot replace " + result.path + ": " + replace_failure(e.number()));
  }
  if (old) warn_of_owner(result.path, *old, result.warnings);
  result.created = !before;
  return result;
}

}  // namespace setup
