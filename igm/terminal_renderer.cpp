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

// Each CP437 byte as UTF-8, four bytes moved at once; NUL shows as a
// blank, as on the PC.
constexpr std::array<Piece<4>, 256> kGlyphs = [] {
  std::array<Piece<4>, 256> t{};
  for (std::size_t b = 0; b < t.size(); ++b) {
    const char32_t cp = b == 0 ? U' ' : kCp437[b];
    Piece<4>& g = t[b];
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

// A move of the cursor in two pieces: ESC [ row ; and column H.
constexpr std::array<Piece<8>, Screen::kRows + 1> kMoveRows = [] {
  std::array<Piece<8>, Screen::kRows + 1> t{};
  for (int r = 1; r <= Screen::kRows; ++r) {
    Piece<8>& m = t[static_cast<std::size_t>(r)];
    m.add('\x1b'), m.add('['), m.add_number(r), m.add(';');
  }
  return t;
}();
constexpr std::array<Piece<4>, Screen::kColumns + 1> kMoveColumns = [] {
  std::array<Piece<4>, Screen::kColumns + 1> t{};
  for (int c = 1; c <= Screen::kColumns; ++c) {
    Piece<4>& m = t[static_cast<std::size_t>(c)];
    m.add_number(c), m.add('H');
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

// A row's cells as a mask: bit c of the 80 for column c + 1, the first 64
// in bits[0].
struct RowMask {
  uint64_t bits[2] = {0, 0};

  bool none() const { return (bits[0] | bits[1]) == 0; }
  RowMask operator|(RowMask m) const { return {{bits[0] | m.bits[0], bits[1] | m.bits[1]}}; }
  RowMask operator&(RowMask m) const { return {{bits[0] & m.bits[0], bits[1] & m.bits[1]}}; }
  RowMask operator~() const { return {{~bits[0], ~bits[1]}}; }
  // Towards the higher columns, and towards the lower (0 < k < 64).
  RowMask up(int k) const { return {{bits[0] << k, (bits[1] << k) | (bits[0] >> (64 - k))}}; }
  RowMask down(int k) const { return {{(bits[0] >> k) | (bits[1] << (64 - k)), bits[1] >> k}}; }
  // The lowest column set, which is then cleared; only while not none().
  int take() {
    if (bits[0] != 0) {
      const int c = std::countr_zero(bits[0]);
      bits[0] &= bits[0] - 1;
      return c;
    }
    const int c = 64 + std::countr_zero(bits[1]);
    bits[1] &= bits[1] - 1;
    return c;
  }
};

// How a cell looks (`looks`): itself, or for a blank (' ' or NUL, in
// any foreground) only its background and blink. The renderer keeps what
// the terminal shows in this form, so that a compare of two cells is one
// of sixteen bits; a blank on black is all clear, as the terminal's clear
// leaves every cell.
//
// A row's cells that look other than the terminal shows them, and whether
// the row is all blank on black.
struct RowChanges {
  RowMask from_shown;
  bool blank;
};

#if defined(__SSE2__)
// A cell in each sixteen-bit lane as it looks.
__m128i looks(__m128i cells) {
  const __m128i blank =
      _mm_cmpeq_epi16(_mm_and_si128(cells, _mm_set1_epi16(0x00DF)), _mm_setzero_si128());
  return _mm_andnot_si128(_mm_and_si128(blank, _mm_set1_epi16(0x0FFF)), cells);
}

__m128i in(const Cell* cells) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells)); }

// Sixteen bits, set where a lane of the two is not set.
uint64_t unlike(__m128i a, __m128i b) {
  return uint64_t{static_cast<uint16_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)))};
}

// The changes of a row, after which the terminal counts as showing it as
// it is. Sixteen cells a step, with the 16-byte compares every x86-64
// has.
RowChanges changes(const Cell* now, Cell* shown) {
  static_assert(Screen::kColumns == 80);
  __m128i shows = _mm_setzero_si128();
  const auto sixteen = [&](int c) {
    const __m128i a = looks(in(now + c)), b = looks(in(now + c + 8));
    const uint64_t unlike_shown =
        unlike(_mm_cmpeq_epi16(a, in(shown + c)), _mm_cmpeq_epi16(b, in(shown + c + 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + c), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shown + c + 8), b);
    shows = _mm_or_si128(shows, _mm_or_si128(a, b));
    return unlike_shown;
  };
  const RowMask from_shown{
      {sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 | sixteen(48) << 48, sixteen(64)}};
  return {from_shown, _mm_movemask_epi8(_mm_cmpeq_epi8(shows, _mm_setzero_si128())) == 0xFFFF};
}

// The cells of a row as the terminal shows it that are not blank on
// black.
RowMask not_blank(const Cell* shown) {
  const __m128i zero = _mm_setzero_si128();
  const auto sixteen = [&](int c) {
    return unlike(_mm_cmpeq_epi16(in(shown + c), zero), _mm_cmpeq_epi16(in(shown + c + 8), zero));
  };
  return {{sixteen(0) | sixteen(16) << 16 | sixteen(32) << 32 | sixteen(48) << 48, sixteen(64)}};
}
#else
Cell looks(Cell cell) {
  return (cell.ch & 0xDF) == 0 ? Cell{0, static_cast<uint8_t>(cell.attr & 0xF0)} : cell;
}

RowChanges changes(const Cell* now, Cell* shown) {
  RowChanges d{{}, true};
  for (int c = 0; c < Screen::kColumns; ++c) {
    const Cell cell = looks(now[c]);
    if (!(cell == shown[c])) d.from_shown.bits[c >> 6] |= uint64_t{1} << (c & 63);
    d.blank = d.blank && cell == Cell{0, 0};
    shown[c] = cell;
  }
  return d;
}

RowMask not_blank(const Cell* shown) {
  RowMask mask;
  for (int c = 0; c < Screen::kColumns; ++c) {
    if (!(shown[c] == Cell{0, 0})) mask.bits[c >> 6] |= uint64_t{1} << (c & 63);
  }
  return mask;
}
#endif

// Printable ASCII: a glyph that is its own byte.
bool plain(uint8_t ch) { return static_cast<uint8_t>(ch - 0x20) < 0x5F; }

// Cells one after another, each its glyph, a colour given where it
// changes; sixteen cells from any of them may be read. Up to sixteen
// cells of one colour a step: printable ASCII, the words of a screen and
// most of what is drawn, in one store; other glyphs each from the table.
char* put_cells(char* out, const Cell* cell, int n, int& terminal_attr) {
  // A copy, which the stores to `out` cannot change: the compiler keeps it
  // in a register.
  int attr = terminal_attr;
  const Cell* const stop = cell + n;
#if defined(__SSE2__)
  const auto bits = [](__m128i a, __m128i b) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
  };
  const __m128i low_bytes = _mm_set1_epi16(0x00FF), zero = _mm_setzero_si128();
  // A cell is printable ASCII in colour `attr` when it is at most 0x5E
  // past ' ' in that colour.
  const __m128i last_plain = _mm_set1_epi16(0x7E - 0x20);
  const auto first_plain = [](int a) { return _mm_set1_epi16(static_cast<short>(a << 8 | 0x20)); };
  __m128i first = first_plain(attr);
  while (cell < stop) {
    if (cell->attr != attr) {
      out = put(out, kColours[cell->attr]);
      attr = cell->attr;
      first = first_plain(attr);
    }
    if (!plain(cell->ch)) {
      // Glyphs, and the blanks among them, up to the next printable ASCII
      // or another colour; the same cell again, as in a line or a block of
      // art, with no further look.
      const auto bits16 = [](const Cell* c) {
        uint16_t v;
        std::memcpy(&v, c, sizeof v);
        return v;
      };
      do {
        const uint16_t repeated = bits16(cell);
        const Piece<4> glyph = kGlyphs[cell->ch];
        do {
          out = put(out, glyph);
          ++cell;
        } while (cell < stop && bits16(cell) == repeated);
      } while (cell < stop && cell->attr == attr && (!plain(cell->ch) || cell->ch == ' '));
      continue;
    }
    const __m128i a = in(cell), b = in(cell + 8);
    const auto plain_lanes = [&](__m128i v) {
      return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), last_plain), zero);
    };
    const unsigned plain_cells = bits(plain_lanes(a), plain_lanes(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi16(_mm_and_si128(a, low_bytes), _mm_and_si128(b, low_bytes)));
    const int k = std::min(std::countr_zero(plain_cells + 1), static_cast<int>(stop - cell));
    out += k;
    cell += k;
  }
#else
  for (; cell < stop; ++cell) {
    if (cell->attr != attr) {
      out = put(out, kColours[cell->attr]);
      attr = cell->attr;
    }
    out = put(out, kGlyphs[cell->ch]);
  }
#endif
  terminal_attr = attr;
  return out;
}

// Unchanged cells between two runs that are drawn again rather than moved
// over: a move takes six to eight bytes.
constexpr int kJoinedGap = 4;

// The changed cells with each gap of up to kJoinedGap cells between two
// of them filled: spread towards the higher columns by the gap, then cut
// back as much, which closes the gaps no longer than it and gives back
// every other edge.
RowMask joined(RowMask changed) {
  RowMask spread = changed;
  for (int k = 1; k <= kJoinedGap; ++k) spread = spread | changed.up(k);
  RowMask cut = spread;
  for (int k = 1; k <= kJoinedGap; ++k) cut = cut & spread.down(k);
  return cut;
}

char* put_move(char* out, int row, int column) {
  out = put(out, kMoveRows[static_cast<std::size_t>(row)]);
  return put(out, kMoveColumns[static_cast<std::size_t>(column)]);
}

// The `changed` cells of row `r`, taken from `cells`, of which sixteen past
// any may be read: a run of them at a time, the cursor moved to its start,
// then its glyphs one after another.
char* put_row(char* out, int r, RowMask changed, const Cell* cells, int& attr) {
  const RowMask runs = joined(changed);
  RowMask starts = runs & ~runs.up(1), ends = runs & ~runs.down(1);
  while (!starts.none()) {
    const int first = starts.take(), last = ends.take();
    out = put_move(out, r, first + 1);
    out = put_cells(out, cells + first, last - first + 1, attr);
  }
  return out;
}

using RowMasks = std::array<RowMask, Screen::kRows>;

// What the terminal shows: how each of its cells looks, row by row as the
// grid's, and the rows that are all blank on black (bit r - 1).
struct Shown {
  Cell* cells;
  uint32_t& blank_rows;

  Cell* row(int r) const { return cells + static_cast<std::ptrdiff_t>(r - 1) * Screen::kColumns; }
  bool blank(int r) const { return (blank_rows >> (r - 1)) & 1; }
  // Row r's changes, after which the terminal counts as showing it.
  RowChanges take(const Screen& screen, int r) {
    const RowChanges changed = changes(&screen.cell(r, 1), row(r));
    const uint32_t bit = uint32_t{1} << (r - 1);
    blank_rows = changed.blank ? blank_rows | bit : blank_rows & ~bit;
    return changed;
  }
  // What row r, as shown, has to draw after a clear of the terminal.
  RowMask after_clear(int r) const { return blank(r) ? RowMask{} : not_blank(row(r)); }
  // The terminal cleared row r.
  void cleared(int r) {
    if (blank(r)) return;
    std::fill_n(row(r), Screen::kColumns, Cell{0, 0});
    blank_rows |= uint32_t{1} << (r - 1);
  }
};

// After a clear of the grid the terminal is cleared too, its rows down to
// the clear's bottom (the status line below stays), and from then on
// their blanks count as shown: only what is not blank is drawn. Unless
// fewer rows look other than the terminal shows than would after a
// clear: a screen drawn anew much as it was (a menu after a clear) then
// costs next to nothing. Either way `masks` gets the changes of those
// rows.
char* after_clear(const Screen& screen, Shown shown, char* out, RowMasks& masks, int& attr) {
  const int bottom = screen.clear_bottom();
  // The rows not written since the clear hold its blanks. On black they
  // look as a cleared row of the terminal, and as what it shows where
  // that is a blank row: no need to look at their cells.
  const bool on_black = (screen.clear_attribute() & 0xF0) == 0;
  uint32_t untouched = 0;
  int unlike_shown = 0, unlike_blank = 0;
  for (int r = 1; r <= bottom; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    if (on_black && screen.row_generation(r) <= screen.clear_generation()) {
      untouched |= uint32_t{1} << k;
      unlike_shown += !shown.blank(r);
      continue;
    }
    const RowChanges row = shown.take(screen, r);
    masks[k] = row.from_shown;
    unlike_shown += !row.from_shown.none();
    unlike_blank += !row.blank;
  }
  if (unlike_shown <= unlike_blank) {
    // The untouched rows that the terminal shows other than blank.
    for (int r = 1; r <= bottom; ++r) {
      if (((untouched >> (r - 1)) & 1) && !shown.blank(r)) {
        masks[static_cast<std::size_t>(r - 1)] = shown.take(screen, r).from_shown;
      }
    }
    return out;
  }
  if (bottom == Screen::kRows) {
    out = put(out, kClear);
  } else {
    // Erased from the top left corner to the clear's last cell.
    out = put(out, kClearColour);
    out = put_move(out, bottom, Screen::kColumns);
    out = put(out, kEraseToCursor);
  }
  attr = -1;
  for (int r = 1; r <= bottom; ++r) {
    const auto k = static_cast<std::size_t>(r - 1);
    if ((untouched >> k) & 1) {
      shown.cleared(r);
      masks[k] = RowMask{};
    } else {
      masks[k] = shown.after_clear(r);
    }
  }
  return out;
}

}  // namespace

TerminalRenderer::TerminalRenderer() : frame_(new char[kFrameBytes]) {}

std::string_view TerminalRenderer::draw(const Screen& screen) {
  char* const start = frame_.get();
  char* out = start;
  const bool forgotten = std::exchange(whole_, false);
  const bool cleared = screen.clear_count() != clears_seen_;
  clears_seen_ = screen.clear_count();
  // A row of the grid that has not changed since the last draw shows as
  // it is, unless the terminal's screen is not known.
  const bool every_row = forgotten || &screen != drawn_ || screen.generation() < drawn_generation_;
  Shown shown{shown_.data(), shown_blank_};
  RowMasks masks;
  int known = 0;  // rows whose changes are in `masks`
  if (forgotten) {
    out = put(out, kClear);
    attr_ = -1;
    known = Screen::kRows;
    for (int r = 1; r <= known; ++r) {
      shown.take(screen, r);
      masks[static_cast<std::size_t>(r - 1)] = shown.after_clear(r);
    }
  } else if (cleared) {
    out = after_clear(screen, shown, out, masks, attr_);
    known = screen.clear_bottom();
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    const Cell* now = &screen.cell(r, 1);
    RowMask changed;
    if (r <= known) {
      changed = masks[static_cast<std::size_t>(r - 1)];
    } else if (every_row || screen.row_generation(r) > drawn_generation_) {
      changed = shown.take(screen, r).from_shown;
    }
    if (changed.none()) continue;
    std::memcpy(row_.data(), now, kRowBytes);
    out = put_row(out, r, changed, row_.data(), attr_);
  }
  drawn_ = &screen;
  drawn_generation_ = screen.generation();
  out = draw_cursor(screen, out, out != start);
  return {start, static_cast<std::size_t>(out - start)};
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
