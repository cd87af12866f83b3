// The magenta box at the top of every attraction's screen: a row of "▄",
// the title between two "█", a row of "▀" under it, the box's text lines
// and a closing row of "▀".
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "vmoth/visit.h"

namespace vmoth {

// `title` is the whole title line between its bars, blanks included (each
// screen places its own); `lines` are printed as they stand, bars and all.
void print_box(Visit& visit, std::string_view title, std::initializer_list<std::string_view> lines);

// `count` copies of a glyph.
std::string glyph_run(std::string_view glyph, int count);

}  // namespace vmoth
