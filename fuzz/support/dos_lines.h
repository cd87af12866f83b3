// The lines of a text file as the kit reads them, written apart from the
// kit's own reader so that a target can hold one against the other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzzing {

// A line ends at CR LF, CR or LF; a last line without an end counts too.
// With `ctrl_z_ends`, the text stops at its first Ctrl-Z, as DOS text
// files do.
inline std::vector<std::string> dos_lines(std::string_view text, bool ctrl_z_ends) {
  if (ctrl_z_ends) text = text.substr(0, text.find('\x1a'));
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, end - at));
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// The lines as the kit's text reader gives them with the bound `limit`:
// as above, the text ending at a Ctrl-Z, each line without its NULs and
// cut at `limit` bytes.
inline std::vector<std::string> bounded_dos_lines(std::string_view text, size_t limit) {
  std::vector<std::string> lines = dos_lines(text, true);
  for (std::string& l : lines) {
    std::erase(l, '\0');
    if (l.size() > limit) l.resize(limit);
  }
  return lines;
}

}  // namespace fuzzing
