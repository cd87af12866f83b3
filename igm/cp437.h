// Code page 437, the PC's character set: the one table from its bytes to
// Unicode, and a compile-time conversion so that game code can write its
// box and block glyphs in UTF-8 ("▄"_cp) and still hold CP437 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace igm {

// Byte to code point. 0x01-0x1F and 0x7F are the glyphs the PC shows for
// them; 0x00 is U+0000 (the PC shows a blank) and 0xFF the no-break space.
inline constexpr std::array<char32_t, 256> kCp437 = {
    // 0x00
    U'\0',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    // 0x10
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 0x20
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    // 0x30
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    // 0x40
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    // 0x50
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    // 0x60
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    // 0x70
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 0x80
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    // 0x90
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    // 0xA0
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // 0xB0
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    // 0xC0
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    // 0xD0
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // 0xE0
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    // 0xF0
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

inline char32_t cp437_to_unicode(uint8_t byte) { return kCp437[byte]; }

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

// CP437 text to UTF-8, every byte through the table.
std::string cp437_to_utf8(std::string_view cp437);

namespace cp437_detail {

// Not constexpr on purpose: reaching it during constant evaluation is what
// turns a glyph outside CP437 (or broken UTF-8) into a compile error.
void not_in_cp437();

// ASCII stays as it is, control characters included, so "\r\n" and ESC
// keep their meaning; everything else is looked up in the table.
consteval uint8_t byte_for(char32_t cp) {
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (int b = 0x80; b < 0x100; ++b) {
    if (kCp437[b] == cp) return static_cast<uint8_t>(b);
  }
  for (int b = 1; b < 0x20; ++b) {
    if (kCp437[b] == cp) return static_cast<uint8_t>(b);
  }
  if (cp == kCp437[0x7F]) return 0x7F;
  not_in_cp437();
  return 0;
}

// Decodes UTF-8 from `s` (length n) and calls `sink` with each CP437 byte.
template <typename Sink>
consteval void convert(const char* s, std::size_t n, Sink sink) {
  std::size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07u;
    } else {
      not_in_cp437();
    }
    if (i + static_cast<std::size_t>(extra) >= n) not_in_cp437();  // cut off mid-character
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) not_in_cp437();
      cp = (cp << 6) | (next & 0x3Fu);
    }
    sink(byte_for(cp));
    i += 1 + static_cast<std::size_t>(extra);
  }
}

}  // namespace cp437_detail

// A string literal as a template argument (its terminating NUL not counted).
template <std::size_t N>
struct FixedUtf8 {
  char data[N]{};
  consteval FixedUtf8(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
  }
  static constexpr std::size_t length = N - 1;
};

// CP437 bytes made at compile time. At most as long as the UTF-8 source.
template <std::size_t N>
struct Cp437Text {
  char bytes[N]{};
  std::size_t size = 0;

  constexpr std::string_view view() const { return {bytes, size}; }
  constexpr operator std::string_view() const { return view(); }
  constexpr char operator[](std::size_t i) const { return bytes[i]; }
};

// igm::cp437("█") is the one byte 0xDB. A glyph outside CP437 does not
// compile. The result is a value: keep it, not a view of it, beyond the
// statement.
template <std::size_t N>
consteval Cp437Text<N> cp437(const char (&utf8)[N]) {
  Cp437Text<N> out;
  cp437_detail::convert(utf8, N - 1,
                        [&out](uint8_t b) { out.bytes[out.size++] = static_cast<char>(b); });
  return out;
}

// One glyph as its CP437 character, for places that want a char.
template <std::size_t N>
consteval char cp437_char(const char (&utf8)[N]) {
  const Cp437Text<N> t = cp437(utf8);
  if (t.size != 1) cp437_detail::not_in_cp437();
  return t.bytes[0];
}

namespace cp437_detail {
template <FixedUtf8 S>
inline constexpr Cp437Text<S.length + 1> kLiteral = cp437(S.data);
}  // namespace cp437_detail

namespace literals {

// "▄▄▄"_cp: a std::string_view of static CP437 bytes.
template <FixedUtf8 S>
consteval std::string_view operator""_cp() {
  return cp437_detail::kLiteral<S>.view();
}

}  // namespace literals
}  // namespace igm
