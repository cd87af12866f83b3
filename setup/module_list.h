// LORD's list of in-game modules, 3RDPARTY.DAT in LORD's directory: two
// lines per module, the command that runs it (where "*" becomes the node)
// and the name players see in LORD's menu. Our edits add or remove our own
// two lines and keep every other byte: other modules' lines, comments,
// each line's end (CR LF or LF), a missing final line end, and a Ctrl-Z
// that ends the text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace setup {

struct ModuleLines {
  std::string command;
  std::string name;
};

enum class Change {
  kAdded,      // our lines were not there and now are
  kUpdated,    // our command line was there and now reads as it should
  kUnchanged,  // our lines were there exactly
  kRemoved,    // our lines were there and are gone
  kAbsent,     // our lines were not there
};

struct Edited {
  Change change;
  std::string bytes;  // the whole file as it is to be
};

// Tells whether a module's command line is ours.
using IsOurs = std::function<bool(std::string_view command)>;

// What a command line of ours already in the file is to read now.
using Rewrite = std::function<std::string(std::string_view command)>;

// Our lines in the file. When a command line is ours already, it is left
// as it is when it reads exactly as `rewrite` makes it (`ours.command`
// without one), else rewritten in place;
// the line after it, the name, stays as the sysop may have recoloured it
// (and comes back when it is missing). Otherwise both lines are added at
// the end of the text, in the file's line end (CR LF when it has none yet);
// a file without a final line end keeps having none.
Edited add_module(std::string_view file, const ModuleLines& ours, const IsOurs& is_ours,
                  const Rewrite& rewrite = {});

// Every command line that is ours goes, with the name line after it.
Edited remove_module(std::string_view file, const IsOurs& is_ours);

}  // namespace setup
