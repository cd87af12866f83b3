/*
 * Turns CP437 bytes into UTF-8 at run time, taking each code point from the header's table.
 */
#include "igm/cp437.h"

namespace igm {

namespace cp437_detail {
void not_in_cp437() {}
}  // namespace cp437_detail

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2584 goes out as E2 96 84.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  // Only a lower bound: a table entry takes one to three bytes.
  out.reserve(cp437.size());
  // Control bytes become glyphs too: 0x0D comes out as ♪, not a carriage return.
  for (char c : cp437) append_utf8(out, cp437_to_unicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace igm
