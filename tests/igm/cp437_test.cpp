/*
 * Checks code page 437 conversion in both directions: bytes to Unicode and UTF-8, and UTF-8
 * literals back to bytes, partly at compile time. The glyph strings stand in byte order, so the
 * round-trip test can compare positions with values.
 */
#include "igm/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace igm {
namespace {

using namespace igm::literals;

static_assert("\xE2\x96\x84"_cp == "\xDC");  // ▄
static_assert(cp437_char("█") == '\xDB');
static_assert(cp437("╔═╗").view() == "\xC9\xCD\xBB");

TEST(Cp437Table, IsOneToOneAndKeepsAscii) {
  // 256 distinct results from 256 bytes prove that no two bytes share a code point.
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) seen.insert(cp437_to_unicode(static_cast<uint8_t>(b)));
  EXPECT_EQ(256u, seen.size());
  for (int b = 0x20; b < 0x7F; ++b)
    EXPECT_EQ(char32_t(b), cp437_to_unicode(static_cast<uint8_t>(b)));
  EXPECT_EQ(U'☺', cp437_to_unicode(0x01));
  EXPECT_EQ(U'⌂', cp437_to_unicode(0x7F));
  EXPECT_EQ(U'│', cp437_to_unicode(0xB3));
  EXPECT_EQ(U'▀', cp437_to_unicode(0xDF));
  EXPECT_EQ(U'■', cp437_to_unicode(0xFE));
}

TEST(Cp437Text, ConvertsToUtf8) {
  EXPECT_EQ("Bar █▄▀ ☺ é", cp437_to_utf8("Bar \xDB\xDC\xDF \x01 \x82"));
  EXPECT_EQ("", cp437_to_utf8(""));
}

// Every glyph from 0x80 up, and the ones the PC shows for control bytes,
// written as UTF-8 and turned back at compile time.
constexpr std::string_view kHigh =
    "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"_cp;
// Index i holds byte i + 1 up to 0x1F; the last glyph, at index 31, is 0x7F.
constexpr std::string_view kLow = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"_cp;

TEST(Cp437Literal, RoundTripsEveryGlyph) {
  ASSERT_EQ(128u, kHigh.size());
  // Where char is signed, byte 0x80 would compare as -128 without the cast.
  for (int b = 0x80; b < 0x100; ++b) EXPECT_EQ(b, static_cast<uint8_t>(kHigh[b - 0x80]));
  ASSERT_EQ(32u, kLow.size());
  for (int b = 1; b < 0x20; ++b) EXPECT_EQ(b, kLow[b - 1]);
  EXPECT_EQ(0x7F, kLow[31]);
  EXPECT_EQ(std::string_view("ÇüéâäàåçêëèïîìÄÅ"), cp437_to_utf8(kHigh.substr(0, 16)));
}

TEST(Cp437Literal, AsciiAndControlBytesPassThrough) {
  EXPECT_EQ("Hello, |10|`2\r\n\x1b[0m", "Hello, |10|`2\r\n\x1b[0m"_cp);
  // The explicit length keeps the leading NUL, at which a plain C string would end.
  EXPECT_EQ(std::string_view("\0a", 2), std::string_view(cp437("\0a")));
  EXPECT_EQ("", ""_cp);
}

}  // namespace
}  // namespace igm
