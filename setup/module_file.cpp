#include "setup/module_file.h"

#include "setup/files.h"
#include "setup/setup_error.h"

namespace setup {
namespace {

constexpr char kFileName[] = "3RDPARTY.DAT";
constexpr char kTempName[] = "3RDPARTY.TMP";

// The kit's replace keeps the old file's owner where it may; where it may
// not, the sysop is told.
void warn_of_owner(const std::string& path, const struct stat& old,
                   std::vector<std::string>& warnings) {
  const auto now = status_of(path);
  if (!now || (now->st_uid == old.st_uid && now->st_gid == old.st_gid)) return;
  warnings.push_back("the new " + std::string(kFileName) +
                     " belongs to you, not to its old owner (uid " + std::to_string(old.st_uid) +
                     ", gid " + std::to_string(old.st_gid) +
                     "); run vmoth-setup as that user to keep it");
}

// The file a symbolic link stands for: the lock and the new file belong
// to it, not to the link.
std::string link_followed(const std::string& path) {
  std::string at = path;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (!files().lstat(at, &st) || !S_ISLNK(st.st_mode)) {
      if (at != path && !status_of(at)) {
        throw SetupError(path + " is a symbolic link to a file that is not there");
      }
      return at == path ? at : absolute(at);
    }
    const igm::Result<std::string> to = files().readlink(at);
    if (!to) break;
    at = to->starts_with('/') ? *to : at.substr(0, at.rfind('/') + 1) + *to;
  }
  throw SetupError(path + " is a symbolic link that leads nowhere");
}

}  // namespace

FileEdit edit_module_file(const std::string& lord_dir,
                          const std::function<Edited(std::string_view)>& edit, bool create) {
  const igm::DosPaths paths(files(), igm::Environment());
  FileEdit result;
  result.path = link_followed(paths.resolve(lord_dir + "/" + kFileName));

  const bool existed = status_of(result.path).has_value();
  if (!existed && !create) {
    result.missing = true;
    return result;
  }
  // LORD and the other modules' set-up programs share the file under this
  // lock: without it two edits at once would each write back what the
  // other had not seen, and one module's lines would be lost.
  const auto lock = wait_for_lock(result.path);
  std::optional<std::string> before;
  try {
    before = read_file(result.path);
    const Edited edited = edit(before.value_or(""));
    result.change = edited.change;
    if (existed && before && edited.bytes == *before) return result;

    struct stat old {};
    const bool had_old = existed && files().stat(result.path, &old).is_ok();
    if (edited.bytes.empty() && edited.change == Change::kRemoved) {
      // Our lines were all there was: the file goes as it came, and LORD
      // finds no list, as before the bar was installed.
      const igm::Status removed = files().unlink(result.path);
      if (!removed) throw SetupError("cannot remove " + result.path + ": " + reason(removed));
      result.removed = true;
      return result;
    }
    write_file(result.path, kTempName, edited.bytes);
    if (had_old) warn_of_owner(result.path, old, result.warnings);
    result.created = !existed;
    return result;
  } catch (...) {
    // The lock made an empty file where there was none: it goes again.
    if (!existed && (!before || before->empty())) (void)files().unlink(result.path);
    throw;
  }
}

}  // namespace setup
