// The caller's terminal: which character set it shows, how big its window
// is, and whether the ANSI probe may ask it anything. The sysop may say so
// in the environment; what the sysop leaves open the door asks the
// terminal itself, since one BBS serves callers of every kind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "igm/environment.h"
#include "igm/status.h"

namespace igm {

enum class Charset {
  kCodePage437,  // the bytes as they are: ANSI-BBS terminals
  kUtf8,         // CP437 glyphs turned into UTF-8: today's terminals
};

struct CallerTerminal {
  Charset charset = Charset::kCodePage437;
  // The terminal is asked which character set it shows (ZOZORI_CHARSET
  // "auto"); until it answers, and when it does not, it is CP437.
  bool ask_charset = true;
  // Off: when the node file says ANSI, the door takes its word and sends
  // no cursor position request, nor any other question.
  bool probe = true;
  // The window as the terminal reported it; 0 while not known.
  int rows = 0;
  int columns = 0;
};

// ZOZORI_CHARSET ("auto", the default, "cp437" or "utf-8") and ZOZORI_PROBE
// ("on", the default, or "off"), in any case. Fails with a sysop-readable
// reason for any other value.
Result<CallerTerminal> read_caller_terminal(const Environment& env);

// A terminal's answer to a cursor position request: ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

// The cursor reports in what the terminal sent, in order. Whatever else
// came with them (keys the caller pressed, the rest of an earlier answer)
// is passed over.
std::vector<CursorReport> cursor_reports(std::string_view bytes);

// What the door asks a terminal that answered the ANSI probe: its window
// (the cursor sent to the far corner, then reported) and, with
// `ask_charset`, its character set (a two-byte UTF-8 character printed at
// row 1, column 1, then the cursor reported: a UTF-8 terminal has moved
// one column, one that shows each byte as a glyph two). The character was
// chosen so that neither byte is a control on any 8-bit terminal.
std::string terminal_questions(bool ask_charset);
// How many cursor reports answer them.
inline size_t answers_awaited(bool ask_charset) { return ask_charset ? 2 : 1; }
// What the answers say; a question left unanswered changes nothing, so a
// silent terminal stays CP437 and of unknown size.
void take_answers(CallerTerminal& terminal, const std::vector<CursorReport>& answers);
// Blanks the cells that the character set's test printed on, and only those.
std::string erase_charset_test(Charset charset);

// For a window that is known to be smaller than the game's screens: the
// sentence that tells the caller so. Empty when the window is big enough
// or its size is not known.
std::string small_window_notice(const CallerTerminal& terminal);

// What goes on the line for CP437 text: the bytes themselves, or in UTF-8
// each byte that a CP437 terminal shows as a glyph (those above 126, and
// below 32 the suits, arrows and the like) as that glyph. Printable ASCII,
// NUL, BEL, BS, TAB, LF, FF, CR and ESC pass unchanged in both, and so do
// escape sequences but one: in UTF-8 a colour sequence that leaves the
// terminal's own background (a reset, the door's and the display files'
// alike) names black as well. An ANSI-BBS terminal's own background is
// black, so it is given every byte as it is; the terminals of today may
// have any background, and on a light one the screens would be patches of
// two colours.
std::string caller_bytes(Charset charset, std::string_view cp437);

}  // namespace igm
