// The bathroom wall, VMOTHB.DAT: 18 CR LF lines, nine entries of two lines
// each, oldest first. An entry is the author line ("  `%" name ":") and the
// text line ("  `2" text). The file comes with the game; the game never
// creates it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "igm/door.h"

namespace vmoth {

inline constexpr std::string_view kWallFile = "VMOTHB.DAT";
inline constexpr size_t kWallLines = 18;

// The wall's 18 lines as they stand, each cut at 256 bytes and without
// control characters. A short or damaged wall reads its missing lines as
// empty ones. A missing wall is waited for like any
// refused file, and then stops the run.
std::vector<std::string> read_wall(igm::Door& door);

// A caller's text as the wall keeps it, so that every later reader sees
// what was typed. A backtick with nothing but blanks after it is half a
// code, which the reader would pass on raw, its line then showing the
// pipe codes and colour sequences around it; it is left out. So are pipes
// and control characters, which no caller's key gives and which the
// reader would take for codes or send to the terminal. A whole backtick
// code colours the text as on LORD's own screens.
std::string wall_text(std::string_view typed);

// Drops the oldest entry and appends the new one, under a lock that other
// nodes wait for, through this node's temporary file VMOTHBT.<node>
// renamed over the wall: the wall is always whole, old or new, and no
// entry is lost.
void add_to_wall(igm::Door& door, std::string_view author_line, std::string_view text_line);

}  // namespace vmoth
