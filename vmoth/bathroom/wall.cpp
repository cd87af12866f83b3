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

}  // namespace

std::vector<std::string> read_wall(igm::Door& door) {
  std::vector<std::string> lines;
  igm::with_retry(door, [&] {
    lines.clear();
    igm::DosFile f = igm::open_once(door, kWallFile, igm::OpenMode::kInput);
    while (lines.size() < kWallLines && !f.at_end()) lines.push_back(f.read_line());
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
