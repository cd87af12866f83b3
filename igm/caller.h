// The caller's terminal as the sysop describes it: which character set it
// shows, and whether the ANSI probe may ask it anything. Both come from the
// environment, for BBSes that know their callers' terminals.
#pragma once

#include <string>
#include <string_view>

#include "igm/environment.h"
#include "igm/status.h"

namespace igm {

enum class Charset {
  kCodePage437,  // the bytes as they are: ANSI-BBS terminals
  kUtf8,         // CP437 glyphs turned into UTF-8: today's terminals
};

struct CallerTerminal {
  Charset charset = Charset::kCodePage437;
  // Off: when the node file says ANSI, the door takes its word and sends
  // no cursor position request.
  bool probe = true;
};

// ZOZORI_CHARSET ("cp437", the default, or "utf-8") and ZOZORI_PROBE ("on",
// the default, or "off"), in any case. Fails with a sysop-readable reason
// for any other value.
Result<CallerTerminal> read_caller_terminal(const Environment& env);

// What goes on the line for CP437 text: the bytes themselves, or in UTF-8
// each byte that a CP437 terminal shows as a glyph (those above 126, and
// below 32 the suits, arrows and the like) as that glyph. Printable ASCII,
// NUL, BEL, BS, TAB, LF, FF, CR and ESC, and so every escape sequence, pass
// unchanged in both.
std::string caller_bytes(Charset charset, std::string_view cp437);

}  // namespace igm
