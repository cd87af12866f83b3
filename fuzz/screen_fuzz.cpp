// The local screen's ANSI interpreter fed any bytes: what a display file,
// a player's name or a wall line can send. The input: four bytes for the
// window (as signed values, so -1 and nonsense come too), one for how the
// bytes are cut into writes, then the bytes.
//
// Checked: the cursor stays inside the window, nothing outside the window
// changes, a row whose cells change is marked with a later generation,
// and the screen ends the same whether the bytes came in one
// write or cut anywhere (a sequence may be split across writes). Writes of
// sixteen bytes or fewer never hold a sequence that the screen may keep
// by its bytes: cut so, every sequence is read digit by digit. The bytes
// go twice, so that the one write does the second time from memory what
// it kept the first, and through the interpreter's loop for art; a third
// screen takes them a byte a write, the reader with no shortcut at all,
// and ends the same as the one write.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support/check.h"
#include "igm/screen.h"

namespace {

struct Observed {
  std::string replies;
  int bells = 0;
};

void attach(igm::Screen& s, Observed& o) {
  s.set_reply_sink([&o](std::string_view r) { o.replies += r; });
  s.set_bell([&o] { ++o.bells; });
}

void check_inside(const igm::Screen& s) {
  FUZZ_CHECK(s.top() <= s.row() && s.row() <= s.bottom());
  FUZZ_CHECK(s.left() <= s.column() && s.column() <= s.right());
}

using Rows = std::array<std::array<igm::Cell, igm::Screen::kColumns>, igm::Screen::kRows>;

Rows rows_of(const igm::Screen& s) {
  Rows rows;
  for (int r = 1; r <= igm::Screen::kRows; ++r) {
    for (int c = 1; c <= igm::Screen::kColumns; ++c) rows[r - 1][c - 1] = s.cell(r, c);
  }
  return rows;
}

// Every row whose cells changed since `before` carries a generation
// later than the one then, and none a generation yet to come.
void check_marked(const igm::Screen& s, const Rows& before, uint64_t generation) {
  const Rows now = rows_of(s);
  for (int r = 1; r <= igm::Screen::kRows; ++r) {
    if (now[r - 1] != before[r - 1]) FUZZ_CHECK(s.row_generation(r) > generation);
    FUZZ_CHECK(s.row_generation(r) <= s.generation());
  }
}

}  // namespace

// The screen as set up, before any bytes: the window, and the rows
// outside it marked so that a stray write shows.
void set_up(igm::Screen& s, int left, int top, int right, int bottom) {
  s.set_window(left, top, right, bottom);
  for (int r = 1; r <= igm::Screen::kRows; ++r) {
    if (r < s.top() || r > s.bottom()) s.fill_row(r, 0x2F);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const auto v = [&](size_t i) { return static_cast<int>(static_cast<int8_t>(data[i])); };
  const size_t cut = data[4] % 17;  // 0: one write
  const std::string_view bytes(reinterpret_cast<const char*>(data + 5), size - 5);

  igm::Screen reference, whole, pieces, bytewise;
  Observed whole_seen, pieces_seen, bytewise_seen;
  attach(whole, whole_seen);
  attach(pieces, pieces_seen);
  attach(bytewise, bytewise_seen);
  for (igm::Screen* s : {&reference, &whole, &pieces, &bytewise}) {
    set_up(*s, v(0), v(1), v(2), v(3));
  }

  for (int pass = 0; pass < 2; ++pass) {
    const Rows before = rows_of(whole);
    const uint64_t generation = whole.generation();
    whole.echo(bytes);
    check_inside(whole);
    check_marked(whole, before, generation);
    for (size_t at = 0; at < bytes.size();) {
      const size_t n = cut == 0 ? bytes.size() : cut;
      pieces.echo(bytes.substr(at, n));
      check_inside(pieces);
      at += n;
    }
    for (size_t at = 0; at < bytes.size(); ++at) bytewise.echo(bytes.substr(at, 1));
  }

  FUZZ_CHECK(whole.text_with_attributes() == pieces.text_with_attributes());
  FUZZ_CHECK(whole.row() == pieces.row() && whole.column() == pieces.column());
  FUZZ_CHECK(whole.attribute() == pieces.attribute());
  FUZZ_CHECK(whole_seen.replies == pieces_seen.replies && whole_seen.bells == pieces_seen.bells);
  FUZZ_CHECK(whole.text_with_attributes() == bytewise.text_with_attributes());
  FUZZ_CHECK(whole.row() == bytewise.row() && whole.column() == bytewise.column());
  FUZZ_CHECK(whole.attribute() == bytewise.attribute());
  FUZZ_CHECK(whole.generation() == bytewise.generation());
  FUZZ_CHECK(whole_seen.replies == bytewise_seen.replies &&
             whole_seen.bells == bytewise_seen.bells);

  for (int r = 1; r <= igm::Screen::kRows; ++r) {
    for (int c = 1; c <= igm::Screen::kColumns; ++c) {
      const bool inside =
          r >= whole.top() && r <= whole.bottom() && c >= whole.left() && c <= whole.right();
      if (!inside) FUZZ_CHECK(whole.cell(r, c) == reference.cell(r, c));
    }
  }
  return 0;
}
