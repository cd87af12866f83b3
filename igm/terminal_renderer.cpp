#include "igm/terminal_renderer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "igm/colour.h"
#include "igm/cp437.h"

namespace igm {
namespace {

// A short piece of output made once: a glyph's UTF-8 or a colour's
// sequence. Copied whole, in one move of N bytes, into a buffer that has
// the room; what lies past `size` is written over next.
template <std::size_t N>
struct alignas(N) Piece {
  char bytes[N - 1]{};
  uint8_t size = 0;

  constexpr void add(char c) { bytes[size++] = c; }
  constexpr void add_number(int n) {
    if (n >= 10) add(static_cast<char>('0' + n / 10));
    add(static_cast<char>('0' + n % 10));
  }
};

// Each CP437 byte as UTF-8; NUL shows as a blank, as on the PC.
constexpr std::array<Piece<8>, 256> kGlyphs = [] {
  std::array<Piece<8>, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    const char32_t cp = b == 0 ? U' ' : kCp437[b];
    Piece<8>& g = t[b];
    if (cp < 0x80) {
      g.add(static_cast<char>(cp));
    } else if (cp < 0x800) {
      g.add(static_cast<char>(0xC0 | (cp >> 6)));
      g.add(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      g.add(static_cast<char>(0xE0 | (cp >> 12)));
      g.add(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      g.add(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return t;
}();
static_assert([] {
  for (char32_t cp : kCp437) {
    if (cp > 0xFFFF) return false;  // every glyph fits in three bytes
  }
  return true;
}());

// Each PC attribute as one whole SGR sequence: bright is the bright
// foreground, blink is blink.
constexpr std::array<Piece<16>, 256> kColours = [] {
  std::array<Piece<16>, 256> t{};
  for (std::size_t attr = 0; attr < t.size(); ++attr) {
    Piece<16>& s = t[attr];
    const int fg = kPcToAnsi[attr & 7];
    for (char c : {'\x1b', '[', '0', ';'}) s.add(c);
    s.add_number((attr & 0x08) ? 90 + fg : 30 + fg);
    s.add(';');
    s.add_number(40 + kPcToAnsi[(attr >> 4) & 7]);
    if (attr & 0x80) s.add(';'), s.add('5');
    s.add('m');
  }
  return t;
}();

constexpr int kCells = Screen::kColumns * Screen::kRows;
// Black behind the clear as well: a terminal whose own background is
// light erases in the colour set, and the skipped blanks stay black.
constexpr std::string_view kClearColour = "\x1b[0;37;40m";
constexpr std::string_view kClear = "\x1b[0;37;40m\x1b[2J";
constexpr std::string_view kEraseToCursor = "\x1b[1J";
constexpr std::size_t kRowBytes = sizeof(Cell) * Screen::kColumns;

// What a cell of the terminal is after kClear: a blank in grey on
// black, as on the PC. Any blank on black looks the
// same, so the blanks of the grid's clear count as that when they are.
Cell cleared_cell(const Screen& screen) {
  const uint8_t attr = screen.clear_attribute();
  return Cell{' ', (attr & 0xF0) == 0 ? attr : uint8_t{7}};
}

constexpr std::size_t kMoveBytes = 8;  // ESC [ 25 ; 80 H
// Every cell a move, a colour and a glyph of its own, and the cursor.
constexpr std::size_t kFrameBytes =
    std::max(kClear.size(), kClearColour.size() + kMoveBytes + kEraseToCursor.size()) +
    kCells * (kMoveBytes + 13 + 3) + kMoveBytes + 6 + sizeof(Piece<16>);

template <std::size_t N>
char* put(char* out, const Piece<N>& piece) {
  static_assert(sizeof piece == N);
  std::memcpy(out, &piece, N);
  return out + piece.size;
}

char* put(char* out, std::string_view s) {
  std::memcpy(out, s.data(), s.size());
  return out + s.size();
}

// A row's changed cells as a mask: bit c of the 80 for column c + 1.
struct RowMask {
  uint64_t bits[2] = {0, 0};

  // The first column from `c` on whose bit is `set`, or the row's end.
  int next(int c, bool set) const {
    while (c < Screen::kColumns) {
      const uint64_t word = set ? bits[c >> 6] : ~bits[c >> 6];
      const uint64_t rest = word >> (c & 63);
      if (rest != 0) return std::min(c + std::countr_zero(rest), Screen::kColumns);
      c = (c | 63) + 1;
    }
    return Screen::kColumns;
  }
};

#if defined(__SSE2__)
// Eight cells a step, with the 16-byte compares every x86-64 has.
RowMask changed_cells(const Cell* now, const Cell* shown) {
  static_assert(Screen::kColumns % 8 == 0 && 64 % 8 == 0);
  const __m128i blank_bits = _mm_set1_epi16(0x00DF);
  const __m128i background = _mm_set1_epi16(static_cast<short>(0xF000));
  const __m128i zero = _mm_setzero_si128();
  RowMask mask;
  for (int c = 0; c < Screen::kColumns; c += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + c));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + c));
    const __m128i d = _mm_xor_si128(a, b);
    // Clear where both are blanks (' ' or NUL) on the same background.
    const __m128i unlike_blanks =
        _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), blank_bits), _mm_and_si128(d, background));
    const __m128i same =
        _mm_or_si128(_mm_cmpeq_epi16(d, zero), _mm_cmpeq_epi16(unlike_blanks, zero));
    const auto bits = static_cast<unsigned>(~_mm_movemask_epi8(_mm_packs_epi16(same, zero)) & 0xFF);
    mask.bits[c >> 6] |= uint64_t{bits} << (c & 63);
  }
  return mask;
}
#else
uint64_t four(const Cell* cells) {
  uint64_t v;
  std::memcpy(&v, cells, sizeof v);
  return v;
}

// Which of four cells look other than the four the terminal shows, as
// four bits: not the same cell, and not both blanks on the same
// background (a blank's colour is only its background). In one go, with
// no branch on a cell.
unsigned differ_four(uint64_t now, uint64_t shown) {
  constexpr uint64_t kLow = 0x7FFF7FFF7FFF7FFFULL, kTop = 0x8000800080008000ULL;
  // The top bit of each cell's sixteen where they are not all clear.
  const auto nonzero = [](uint64_t v) { return (((v & kLow) + kLow) | v) & kTop; };
  const uint64_t d = now ^ shown;
  // Clear where both are blanks (' ' or NUL) on the same background.
  const uint64_t unlike_blanks =
      ((now | shown) & 0x00DF00DF00DF00DFULL) | (d & 0xF000F000F000F000ULL);
  const uint64_t m = (nonzero(d) & nonzero(unlike_blanks)) >> 15;
  // The four bits, at 0, 16, 32 and 48, brought together at 48.
  return static_cast<unsigned>((m * 0x0001000200040008ULL) >> 48) & 0xF;
}

RowMask changed_cells(const Cell* now, const Cell* shown) {
  static_assert(Screen::kColumns % 16 == 0);
  RowMask mask;
  for (int c = 0; c < Screen::kColumns; c += 4) {
    mask.bits[c >> 6] |= uint64_t{differ_four(four(now + c), four(shown + c))} << (c & 63);
  }
  return mask;
}
#endif

// One cell: its colour where the terminal (at `attr`) is in another, then
// its glyph.
char* put_cell(char* out, Cell cell, int& attr) {
  if (cell.attr != attr) {
    out = put(out, kColours[cell.attr]);
    attr = cell.attr;
  }
  return put(out, kGlyphs[cell.ch]);
}

// Cells one after another. Eight at a time where all eight are printable
// ASCII in one colour, each glyph its own byte: the words of a screen,
// most of what is drawn.
char* put_cells(char* out, const Cell* cell, int n, int& terminal_attr) {
  // A copy, which the stores to `out` cannot change: the compiler keeps it
  // in a register.
  int attr = terminal_attr;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i below_printable = _mm_set1_epi16(0x1F), above_printable = _mm_set1_epi16(0x7F);
  for (; n >= 8; cell += 8, n -= 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cell));
    const __m128i ch = _mm_and_si128(v, low_bytes);
    const __m128i ok = _mm_and_si128(
        _mm_cmpeq_epi16(_mm_srli_epi16(v, 8), _mm_set1_epi16(cell[0].attr)),
        _mm_and_si128(_mm_cmpgt_epi16(ch, below_printable), _mm_cmplt_epi16(ch, above_printable)));
    if (_mm_movemask_epi8(ok) == 0xFFFF) {
      if (cell[0].attr != attr) {
        out = put(out, kColours[cell[0].attr]);
        attr = cell[0].attr;
      }
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(ch, ch));
      out += 8;
    } else {
      for (int k = 0; k < 8; ++k) out = put_cell(out, cell[k], attr);
    }
  }
#endif
  for (int k = 0; k < n; ++k) out = put_cell(out, cell[k], attr);
  terminal_attr = attr;
  return out;
}

// Unchanged cells between two runs that are drawn again rather than moved
// over: a move takes six to eight bytes.
constexpr int kJoinedGap = 4;

char* put_number(char* out, int n) {
  if (n >= 10) *out++ = static_cast<char>('0' + n / 10);
  *out++ = static_cast<char>('0' + n % 10);
  return out;
}

char* put_move(char* out, int row, int column) {
  *out++ = '\x1b';
  *out++ = '[';
  out = put_number(out, row);
  *out++ = ';';
  out = put_number(out, column);
  *out++ = 'H';
  return out;
}

}  // namespace

TerminalRenderer::TerminalRenderer() : frame_(new char[kFrameBytes]) {}

std::string_view TerminalRenderer::draw(const Screen& screen) {
  char* const start = frame_.get();
  char* out = start;
  const bool cleared = screen.clear_count() != clears_seen_;
  clears_seen_ = screen.clear_count();
  if (std::exchange(whole_, false)) {
    out = put(out, kClear);
    attr_ = -1;
    shown_.fill(cleared_cell(screen));
  } else if (cleared) {
    out = clear_if_shorter(screen, out);
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Cell* now = &screen.cell(r, 1);
    Cell* shown = &shown_[static_cast<std::size_t>((r - 1) * Screen::kColumns)];
    // Most rows have not changed since the last draw: one compare of the
    // row, not one of each cell.
    if (std::memcmp(now, shown, kRowBytes) == 0) continue;
    out = draw_row(out, r, now, shown);
    std::memcpy(shown, now, kRowBytes);
  }
  out = draw_cursor(screen, out, out != start);
  return {start, static_cast<std::size_t>(out - start)};
}

char* TerminalRenderer::clear_if_shorter(const Screen& screen, char* out) {
  // After a clear of the grid the terminal is cleared too, its rows down
  // to the clear's bottom (the status line below stays), and from then on
  // their blanks count as shown: only what is not blank is drawn. Unless
  // fewer rows look other than the terminal shows than would after a
  // clear: a screen drawn anew much as it was (a menu after a clear)
  // then costs next to nothing.
  const int bottom = screen.clear_bottom();
  std::array<Cell, Screen::kColumns> blank_row;
  blank_row.fill(cleared_cell(screen));
  int unlike_shown = 0, unlike_blank = 0;
  for (int r = 1; r <= bottom; ++r) {
    const Cell* now = &screen.cell(r, 1);
    unlike_shown += std::memcmp(now, &shown_[static_cast<std::size_t>((r - 1) * Screen::kColumns)],
                                kRowBytes) != 0;
    unlike_blank += std::memcmp(now, blank_row.data(), kRowBytes) != 0;
  }
  if (unlike_shown <= unlike_blank) return out;
  if (bottom == Screen::kRows) {
    out = put(out, kClear);
  } else {
    // Erased from the top left corner to the clear's last cell.
    out = put(out, kClearColour);
    out = put_move(out, bottom, Screen::kColumns);
    out = put(out, kEraseToCursor);
  }
  attr_ = -1;
  for (int r = 0; r < bottom; ++r) {
    std::memcpy(&shown_[static_cast<std::size_t>(r * Screen::kColumns)], blank_row.data(),
                kRowBytes);
  }
  return out;
}

char* TerminalRenderer::draw_row(char* out, int r, const Cell* now, const Cell* shown) {
  int attr = attr_;
  const RowMask changed = changed_cells(now, shown);
  int c = changed.next(0, true);
  while (c < Screen::kColumns) {
    // A run of changed cells: the cursor goes to its start, then the
    // glyphs follow one another, a colour given where it changes. Runs a
    // few cells apart are joined: drawing the cells between again is
    // shorter than moving over them.
    out = put_move(out, r, c + 1);
    for (;;) {
      const int end = changed.next(c, false);
      const int next = changed.next(end, true);
      if (next == Screen::kColumns || next - end > kJoinedGap) {
        out = put_cells(out, now + c, end - c, attr);
        c = next;
        break;
      }
      out = put_cells(out, now + c, next - c, attr);
      c = next;
    }
  }
  attr_ = attr;
  return out;
}

char* TerminalRenderer::draw_cursor(const Screen& screen, char* out, bool drew) {
  // After cells the terminal's cursor is wherever they ended.
  if (screen.cursor_visible()) {
    if (drew || !cursor_shown_ || screen.row() != cursor_row_ ||
        screen.column() != cursor_column_) {
      out = put_move(out, screen.row(), screen.column());
    }
    if (!cursor_shown_) out = put(out, "\x1b[?25h");
    cursor_shown_ = true;
    cursor_row_ = screen.row();
    cursor_column_ = screen.column();
  } else if (cursor_shown_) {
    out = put(out, "\x1b[?25l");
    cursor_shown_ = false;
  }
  return out;
}

}  // namespace igm
