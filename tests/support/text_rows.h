// Small readers of what the door showed and wrote: a screen's rows, a
// file's CR LF lines, a run of one glyph.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// The 25 rows of a screen's text (trailing blanks cut, as the screen gives it).
inline std::vector<std::string> rows_of(const std::string& frame) {
  std::vector<std::string> rows;
  std::istringstream in(frame);
  std::string row;
  while (std::getline(in, row)) rows.push_back(row);
  rows.resize(25);
  return rows;
}

// The lines of a text whose lines end in CR LF; a last line without one
// counts too.
inline std::vector<std::string> split_crlf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

// `n` copies of a glyph.
inline std::string repeated(std::string_view glyph, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += glyph;
  return out;
}

}  // namespace testing_support
