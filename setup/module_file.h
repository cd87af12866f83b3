// LORD's 3RDPARTY.DAT on disk: read, edited by a function of its bytes,
// and replaced whole so that LORD never finds it half written.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/module_list.h"

namespace setup {

struct FileEdit {
  Change change = Change::kAbsent;
  std::string path;      // the file on disk
  bool created = false;  // it was missing and now exists
  bool missing = false;  // it was missing and stays so
  bool removed = false;  // our lines were all it held, and it is gone
  std::vector<std::string> warnings;
};

// Reads 3RDPARTY.DAT in `lord_dir` (by any case of its name; through a
// symbolic link to its target) under the file's lock, applies `edit` and,
// when the bytes changed, writes the result to a temporary file with the
// old file's permissions and, where allowed, its owner, forces it to disk
// and renames it over the old one. A missing file is edited as an empty
// one, unless `create` is false; a removal that leaves nothing removes the
// file. Throws SetupError.
FileEdit edit_module_file(const std::string& lord_dir,
                          const std::function<Edited(std::string_view)>& edit, bool create = true);

}  // namespace setup
