// Where the door's directories came from, so that a message about a file
// tells the sysop what to change: the command line, or a line of
// ZOZORI.DAT.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace igm {

class NameOrigins {
 public:
  // The host directory `dir` was named by `origin` ("game directory from
  // the command line"). A later one for the same directory wins.
  void add(std::string dir, std::string origin);

  // The origin of the deepest known directory that holds the absolute
  // host path `path` (or is it); "" when none does.
  std::string of(std::string_view path) const;

 private:
  std::vector<std::pair<std::string, std::string>> dirs_;
};

// `text` in double quotes, with what would end or bend a log line (control
// bytes, a quote, a backslash stays) written as \n, \r, \t, \" or \xNN: a
// name that came from outside shows as it was received, in one line.
std::string quoted(std::string_view text);

}  // namespace igm
