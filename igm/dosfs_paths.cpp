/*
 * Turns DOS paths into host paths: a drive letter picks a root directory from the environment,
 * backslashes become slashes, and each component is matched against the disk without regard to
 * case. The full resolve() does the walk, asking find_entry() for components that its directory
 * cache lacks. file_exists() leaves its answer for the next plain resolve() of the same path, so a
 * check followed by an open walks once. Cached directories are not looked at again until forget().
 */
#include "igm/dosfs_paths.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace igm {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string drive_setting(char letter) {
  return std::string("ZOZORI_DRIVE_") +
         static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
}

}  // namespace

bool has_drive_letter(std::string_view p) {
  return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string parent_dir(const std::string& path) {
  // "/x/y" gives "/x", "/x" gives "/", and a bare "x" gives ".", so the result can always be
  // joined to a name again.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string DosPaths::find_entry(const std::string& dir, const std::string& name,
                                 struct stat* st) const {
  // Most names are spelled as they are on disk, or in one case throughout
  // (the kit upper-cases the command line): a stat each, no listing.
  std::string tried[3] = {name, name, name};
  for (char& c : tried[1]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char& c : tried[2]) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (int k = 0; k < 3; ++k) {
    // Spellings already tried are skipped: "A.DAT" costs two stats at most, and "123" only one.
    if (k > 0 && (tried[k] == name || (k == 2 && tried[2] == tried[1]))) continue;
    if (fs_.stat(join_path(dir, tried[k]), st).is_ok()) return tried[k];
  }
  Result<std::vector<std::string>> names = fs_.list(dir.empty() ? "." : dir);
  if (!names) return {};
  // When several entries differ only in case, byte order decides, so the choice does not hang on
  // the order of the listing.
  std::sort(names->begin(), names->end());
  for (const std::string& n : *names) {
    if (same_name(n, name) && fs_.stat(join_path(dir, n), st).is_ok()) return n;
  }
  return {};
}

std::string DosPaths::resolve(std::string_view dos_path) const {
  // The remembered answer serves once and is then dropped, so a later call sees what has changed
  // on disk.
  if (!last_dos_.empty() && dos_path == last_dos_) {
    last_dos_.clear();
    return std::move(last_host_);
  }
  struct stat st {};
  return resolve(dos_path, &st, nullptr);
}

std::string DosPaths::resolve(std::string_view dos_path, struct stat* st, bool* found) const {
  last_dos_.clear();
  std::string p(dos_path);
  std::replace(p.begin(), p.end(), '\\', '/');

  std::string cur;
  if (has_drive_letter(p)) {
    const std::string setting = drive_setting(p[0]);
    const auto root = env_.get(setting);
    // An unmapped drive is a path that does not exist, as on a PC without it.
    cur = root && !root->empty() ? *root : "/nonexistent/" + setting;
    // With drive C set to /srv/dos, "C:\GAME\A.DAT" leaves "/GAME/A.DAT" to walk from there. The
    // empty component before the first slash is skipped, so "C:GAME" starts at the root too.
    p.erase(0, 2);
  } else if (!p.empty() && p[0] == '/') {
    cur = "/";
  }
  // Relative names depend on the current directory, which changes.
  const bool absolute = !cur.empty();

  bool missing = false;
  bool known = false;  // what `cur` names was found (and `st` describes it)
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string comp = p.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    // After a missing component the rest is added as typed, which still gives a usable name for a
    // file to be created.
    if (missing || comp == "..") {
      cur = join_path(cur, comp);
      known = false;
      continue;
    }
    std::string key;
    if (absolute) {
      key = cur + '/';
      for (char c : comp) key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (const auto it = directories_.find(key); it != directories_.end()) {
        cur = it->second;
        known = false;  // a directory, its status not taken
        continue;
      }
    }
    const std::string name = find_entry(cur, comp, st);
    if (name.empty()) {
      missing = true;
      known = false;
      cur = join_path(cur, comp);
      continue;
    }
    cur = join_path(cur, name);
    known = true;
    if (absolute && S_ISDIR(st->st_mode)) directories_.emplace(std::move(key), cur);
  }
  if (cur.empty()) cur = ".";
  // After a cached directory or "..", `st` does not describe `cur`, so a fresh stat is needed
  // before the caller may read it.
  if (found != nullptr) *found = known || (!missing && fs_.stat(cur, st).is_ok());
  return cur;
}

bool DosPaths::file_exists(std::string_view dos_path) const {
  struct stat st {};
  bool found = false;
  std::string host = resolve(dos_path, &st, &found);
  if (!found || !S_ISREG(st.st_mode)) return false;
  // Set only after resolve(), which clears any earlier answer on entry.
  last_dos_ = dos_path;
  last_host_ = std::move(host);
  return true;
}

std::string DosPaths::missing_drive_setting(std::string_view dos_path) const {
  if (!has_drive_letter(dos_path)) return "";
  const std::string setting = drive_setting(dos_path[0]);
  const auto root = env_.get(setting);
  // An empty result means nothing needs setting; a variable set to nothing counts as unset, as in
  // resolve().
  return root && !root->empty() ? "" : setting;
}

void DosPaths::forget() {
  directories_.clear();
  last_dos_.clear();
  last_host_.clear();
}

}  // namespace igm
