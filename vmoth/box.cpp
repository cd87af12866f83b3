/*
 * Prints the framed heading from top to bottom through the visit's print helpers, 78 columns wide.
 */
#include "vmoth/box.h"

#include "igm/cp437.h"
#include "vmoth/helpers.h"

namespace vmoth {

using namespace igm::literals;

std::string glyph_run(std::string_view glyph, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += glyph;
  return out;
}

void print_box(Visit& visit, std::string_view title,
               std::initializer_list<std::string_view> lines) {
  print(visit, "|5|" + glyph_run("▄"_cp, 78));
  // The right bar follows the title directly, so the title must fill 76 columns to line up.
  print(visit, std::string("|5|█|13|"_cp) + std::string(title) + std::string("|5|█"_cp));
  print(visit, std::string("|5|█"_cp) + glyph_run("▀"_cp, 76) + std::string("█"_cp));
  print_lines(visit, lines);
  print(visit, "|5|" + glyph_run("▀"_cp, 78));
}

}  // namespace vmoth
