/*
 * Holds the renderer to two promises: that it sends few bytes, and that those bytes are enough. A
 * table of small changes pins the exact output of one draw, after an earlier frame where the case
 * needs one. Then one Screen is changed at random for 300 frames, and each draw is fed to a
 * TerminalScreen whose rows and attributes must match the grid. Both tests rest on the renderer
 * remembering between draws what the terminal shows, so the bytes of every draw must reach the
 * terminal, in order.
 */
#include "igm/terminal_renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "tests/support/terminal_screen.h"

namespace igm {
namespace {

struct FrameCase {
  const char* name;
  // Empty is not the same as a function that does nothing. With an empty one the checked draw is
  // the renderer's first and includes the opening clear; with the other a blank screen is drawn
  // beforehand, so that clear is not among the expected bytes.
  std::function<void(Screen&)> before;  // drawn first unless empty, bytes not checked
  std::function<void(Screen&)> change;
  std::string bytes;  // of the draw after `change`
};

TEST(TerminalRenderer, DrawsWhatChangedInFewBytes) {
  const auto nothing = [](Screen&) {};
  const FrameCase cases[] = {
      {"first draw clears and leaves out blanks on black",
       {},
       [](Screen& s) { s.echo("\x1b[1;33;44mHi"); },
       "\x1b[0;37;40m\x1b[2J\x1b[1;1H\x1b[0;93;44mHi"},
      {"one cell", nothing, [](Screen& s) { s.put_text(3, 10, "Z", 0x84); },
       "\x1b[3;10H\x1b[0;31;40;5mZ"},
      {"words", nothing, [](Screen& s) { s.put_text(2, 3, "Hello, world!", 0x0B); },
       "\x1b[2;3H\x1b[0;96;40mHello, world!"},
      {"glyphs go out in UTF-8", nothing, [](Screen& s) { s.put_text(2, 1, "\xDB\xC4\x00", 0x0F); },
       "\x1b[2;1H\x1b[0;97;40m█─"},
      {"runs a few cells apart are joined", nothing,
       [](Screen& s) {
         // Columns 2 to 5 lie between the two letters: four blanks, which are written through. In
         // the next case there are five, and a cursor move is sent instead.
         s.put_text(5, 1, "a", 7);
         s.put_text(5, 6, "b", 7);
       },
       "\x1b[5;1H\x1b[0;37;40ma    b"},
      {"runs further apart each have a move", nothing,
       [](Screen& s) {
         s.put_text(5, 1, "a", 7);
         s.put_text(5, 7, "b", 7);
       },
       "\x1b[5;1H\x1b[0;37;40ma\x1b[5;7Hb"},
      {"text that becomes blank is blanked", [](Screen& s) { s.put_text(4, 3, "old", 0x0E); },
       [](Screen& s) { s.put_text(4, 3, "   ", 0x0E); }, "\x1b[4;3H   "},
      {"a blank that only changes foreground stays", [](Screen& s) { s.put_text(4, 3, " ", 0x0E); },
       [](Screen& s) { s.put_text(4, 3, " ", 0x02); }, ""},
      {"a blank on another background is drawn", nothing,
       [](Screen& s) { s.put_text(4, 3, " ", 0x17); }, "\x1b[4;3H\x1b[0;37;44m "},
      {"after a clear of the grid only what is not blank, the status line kept",
       [](Screen& s) {
         // The grid's clear stops above row 25, so the terminal's must too: from row 24, column
         // 80, ESC[1J erases back to the top, where ESC[2J would take the status line with it.
         s.echo("\x1b[5;5Hsome words here\x1b[10;1Hand more");
         s.put_text(25, 1, "status", 0x1F);
       },
       [](Screen& s) { s.echo("\x1b[2J\x1b[3;1Hnew"); },
       "\x1b[0;37;40m\x1b[24;80H\x1b[1J\x1b[3;1H\x1b[0;37;40mnew"},
      {"a clear of the whole screen clears the terminal's",
       [](Screen& s) { s.echo("\x1b[5;5Hsome words here\x1b[10;1Hand more"); },
       [](Screen& s) {
         // This opens the window to the whole screen, so the clear covers row 25 too and ESC[2J is
         // right.
         s.set_window(-1, 0, 0, 0);
         s.echo("\x1b[2J\x1b[3;1Hnew");
       },
       "\x1b[0;37;40m\x1b[2J\x1b[3;1H\x1b[0;37;40mnew"},
      {"a screen drawn again as it was after a clear is not drawn",
       [](Screen& s) { s.echo("\x1b[1;1HMenu\x1b[3;1H(B)ank  (T)avern"); },
       [](Screen& s) { s.echo("\x1b[2J\x1b[1;1HMenu\x1b[3;1H(B)ank  (T)avern"); }, ""},
      {"and only its changes when it is much the same",
       [](Screen& s) { s.echo("\x1b[1;1HMenu\x1b[3;1H(B)ank  (T)avern"); },
       [](Screen& s) { s.echo("\x1b[2J\x1b[1;1HMenu\x1b[3;1H(B)ank  (D)ocks"); },
       "\x1b[3;10HD)ocks "},
      {"a row changed and changed back between draws is not drawn",
       [](Screen& s) { s.put_text(4, 3, "old", 0x0E); },
       [](Screen& s) {
         // The draw compares the grid with what was last sent, so writes that cancel out between
         // two draws cost nothing.
         s.put_text(4, 3, "new", 0x0E);
         s.put_text(4, 3, "old", 0x0E);
       },
       ""},
      {"a scroll draws the rows that moved",
       [](Screen& s) { s.echo("\x1b[22;1H\x1b[32mone\r\ntwo\r\nthree"); },
       [](Screen& s) { s.echo("\r\n\x1b[1;33mfour"); },
       // The scroll blanked the bottom row in green.
       "\x1b[21;1Hone\x1b[22;1Htwo\x1b[23;2Hhree\x1b[24;1H\x1b[0;93;40mfour\x1b[0;32;40m "},
      {"the status line written after a clear of the rows above it",
       [](Screen& s) {
         s.echo("\x1b[5;5Hwords");
         s.put_text(25, 1, "status", 0x1F);
       },
       [](Screen& s) {
         s.echo("\x1b[2J\x1b[3;1Hnew");
         // Over "status" the fourth letter is a "t" already, so only "lef" goes out.
         s.put_text(25, 1, "left", 0x1F);
       },
       "\x1b[0;37;40m\x1b[24;80H\x1b[1J\x1b[3;1H\x1b[0;37;40mnew\x1b[25;1H\x1b[0;97;44mlef"},
      {"rows left blank by a clear that does not clear the terminal are blanked",
       [](Screen& s) { s.echo("\x1b[1;1HMenu\x1b[3;1H(B)ank  (T)avern\x1b[5;1H\x1b[31mgone"); },
       [](Screen& s) { s.echo("\x1b[0m\x1b[2J\x1b[1;1HMenu\x1b[3;1H(B)ank  (T)avern"); },
       "\x1b[5;1H\x1b[0;37;40m    "},
      {"a clear in a colour draws its background", [](Screen& s) { s.echo("\x1b[1;1Hx"); },
       [](Screen& s) { s.echo("\x1b[44m\x1b[2J\x1b[2;1Hy"); },
       [] {
         // ESC[2J is not used for a coloured clear, so all 24 rows of the window are written out
         // as blanks, each after its own move. The attribute is sent once, since it does not
         // change from row to row.
         std::string rows = "\x1b[1;1H\x1b[0;37;44m" + std::string(80, ' ');
         rows += "\x1b[2;1Hy" + std::string(79, ' ');
         for (int r = 3; r <= 24; ++r)
           rows += "\x1b[" + std::to_string(r) + ";1H" + std::string(80, ' ');
         return rows;
       }()},
      {"the cursor after the cells", nothing,
       [](Screen& s) {
         // Writing cells moves the terminal's cursor, so its final place and its showing have to
         // come last.
         s.put_text(1, 1, "x", 7);
         s.set_cursor_visible(true);
         s.set_cursor(2, 2);
       },
       "\x1b[1;1H\x1b[0;37;40mx\x1b[2;2H\x1b[?25h"},
  };
  for (const FrameCase& c : cases) {
    // Each case gets a new pair, since a renderer's output depends on what it drew before.
    Screen screen;
    TerminalRenderer renderer;
    if (c.before) {
      c.before(screen);
      // Drawn only so that the renderer knows this frame as shown; its bytes are dropped.
      renderer.draw(screen);
    }
    c.change(screen);
    const std::string_view bytes = renderer.draw(screen);
    EXPECT_EQ(c.bytes, std::string(bytes)) << c.name;
    // A second draw of the same grid must be empty, which shows that the first recorded all it
    // sent.
    EXPECT_EQ("", renderer.draw(screen)) << c.name << ": nothing more to draw";
  }
}

// Whatever changes, the terminal that was sent the frames shows the grid:
// every glyph in its colour, every blank on its background.
TEST(TerminalRenderer, TheTerminalShowsTheGridAfterEveryFrame) {
  // The fixed seed gives the same frames on every run, so the frame number in a failure can be
  // reached again. pick(n) gives 0 to n - 1 and needs n above 0.
  std::mt19937 rng(21);
  const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // All three live through every frame, so a wrong cell left by one draw can still come to light
  // in a later one.
  Screen screen;
  TerminalRenderer renderer;
  testing_support::TerminalScreen terminal;
  for (int frame = 0; frame < 300; ++frame) {
    // From 0 to 29 changes go into one draw, so some frames change nothing and others overwrite
    // their own work.
    for (int k = pick(30); k > 0; --k) {
      const int row = 1 + pick(Screen::kRows), column = 1 + pick(Screen::kColumns);
      const auto attr = static_cast<uint8_t>(pick(256));
      switch (pick(9)) {
        case 0: {  // a word
          std::string word(1 + pick(8), ' ');
          // '!' plus 0 to 93 stays within '!' to '~', so a word never holds a blank. It may start
          // near the right edge and be longer than the room left.
          for (char& ch : word) ch = static_cast<char>('!' + pick(94));
          screen.put_text(row, column, word, attr);
          break;
        }
        case 1:  // any byte, box and block glyphs too
          // Built by length, so that a zero byte is still a text of one character.
          screen.put_text(row, column, std::string(1, static_cast<char>(pick(256))), attr);
          break;
        case 2:  // blanks in some colour
          screen.put_text(row, column, std::string(1 + pick(10), ' '), attr);
          break;
        case 3:
          screen.fill_row(row, attr);
          break;
        case 4:
          screen.set_attribute(attr);
          screen.clear_window();
          break;
        case 5:  // lines through the interpreter, which scroll at the window's bottom
          screen.set_attribute(attr);
          screen.echo(std::string(1 + pick(3), '\n') + "\rline\xB0\xDB" +
                      std::string(pick(3), '\n'));
          break;
        case 6:  // a window of its own, or the whole screen again
          if (pick(3) == 0) {
            screen.set_window(-1, 0, 0, 0);
          } else {
            // The right edge is at most 40 + 39 = 79 and the bottom at most 12 + 11 = 23, so the
            // window stays on the grid; it can be as small as one cell.
            const int left = 1 + pick(40), top = 1 + pick(12);
            screen.set_window(left, top, left + pick(40), top + pick(12));
          }
          break;
        case 7:  // erase to the end of the line
          screen.set_attribute(attr);
          screen.set_cursor(row, column);
          screen.echo("\x1b[K");
          break;
        default:
          screen.set_cursor(row, column);
          screen.set_cursor_visible(pick(2) == 0);
      }
    }
    // Now and then the renderer loses its memory while the terminal keeps its contents, so the
    // next draw has to put the screen right whatever is on it.
    if (pick(40) == 0) renderer.forget_screen();
    terminal.feed(renderer.draw(screen));
    for (int r = 1; r <= Screen::kRows; ++r) {
      std::string want;
      for (char ch : screen.row_text(r)) {
        // A zero cell is expected as a blank; other bytes go from code page 437 to UTF-8, the form
        // in which the terminal gets them.
        append_utf8(want, ch == 0 ? U' ' : cp437_to_unicode(static_cast<uint8_t>(ch)));
      }
      ASSERT_EQ(want, terminal.row(r)) << "frame " << frame << " row " << r;
      for (int c = 1; c <= Screen::kColumns; ++c) {
        const Cell& cell = screen.cell(r, c);
        const uint8_t shown = terminal.attribute(r, c);
        if (cell.ch == ' ' || cell.ch == 0) {
          // A blank shows only its background, bits 0x70, and the renderer may leave the rest
          // stale: 0x0E and 0x02 both give 0 here, while 0x17 gives 0x10. A glyph must match in
          // all eight bits.
          ASSERT_EQ(cell.attr & 0x70, shown & 0x70)
              << "frame " << frame << " blank at " << r << "," << c;
        } else {
          ASSERT_EQ(cell.attr, shown) << "frame " << frame << " at " << r << "," << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace igm
