#include "vmoth/bathroom/wall.h"

#include "igm/errors.h"
#include "igm/text.h"

namespace vmoth {
namespace {

// The new wall of this node while it is written: no other node's can
// take its place, even one that does not wait for the lock.
std::string wall_temp_name(const igm::Door& door) {
  return "VMOTHBT." + igm::decimal(door.settings.node);
}

// The longest wall line that makes sense: the author line's name, or the
// text line's 70 characters each with a colour code, and room to spare.
constexpr size_t kWallLineLimit = 256;

// A line as the wall may hold it: no control characters, which no entry
// holds and which would reach the callers' terminals raw.
std::string shown_wall_line(std::string line) {
  std::erase_if(line, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
  return line;
}

}  // namespace

std::string wall_text(std::string_view typed) {
  std::string kept;
  for (size_t i = 0; i < typed.size(); ++i) {
    const char c = typed[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '|' || byte < 0x20 || byte == 0x7F) continue;
    if (c == '`') {
      if (typed.find_first_not_of(' ', i + 1) == std::string_view::npos) continue;
      kept += typed.substr(i, 2);  // the code's two characters, whatever the second is
      ++i;
      continue;
    }
    kept += c;
  }
  return kept;
}

std::vector<std::string> read_wall(igm::Door& door) {
  std::vector<std::string> lines;
  igm::with_retry(door, [&] {
    lines.clear();
    igm::DosFile f = igm::open_once(door, kWallFile, igm::OpenMode::kInput);
    while (lines.size() < kWallLines && !f.at_end()) {
      lines.push_back(shown_wall_line(f.read_line(kWallLineLimit)));
    }
  });
  lines.resize(kWallLines);
  return lines;
}

void add_to_wall(igm::Door& door, std::string_view author_line, std::string_view text_line) {
  igm::with_retry(door, [&] {
    // A missing wall is waited for here, and stops the run: the lock
    // would make an empty one.
    igm::open_once(door, kWallFile, igm::OpenMode::kInput).close();
    const std::string host = door.paths().resolve(kWallFile);
    igm::FileLock lock(door.fs(), host);
    const std::vector<std::string> lines = read_wall(door);
    std::string wall;
    for (size_t i = 2; i < kWallLines; ++i) wall += lines[i] + "\r\n";
    wall += std::string(author_line) + "\r\n" + std::string(text_line) + "\r\n";
    igm::replace_file(door.fs(), host, wall_temp_name(door), wall);
  });
}

}  // namespace vmoth
