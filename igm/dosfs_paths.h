// DOS-style names on a Linux tree: drive letters mapped through
// ZOZORI_DRIVE_<X>, "\" or "/" between components, names matched without
// regard to case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "igm/environment.h"
#include "igm/fs.h"

namespace igm {

// True when the path begins with a drive letter and a colon ("C:").
bool has_drive_letter(std::string_view path);

// `name` in the host directory `dir` ("" for the current one).
std::string join_path(const std::string& dir, const std::string& name);
// The directory of a host path: "." for a bare name, "/" at the root.
std::string parent_dir(const std::string& path);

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

  // Forgets every name found so far: the tree is looked at again as it
  // stands.
  void forget();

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

}  // namespace igm
