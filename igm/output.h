// What the game shows: every piece goes to the local screen first, then to
// the caller.
#pragma once

#include <string>
#include <string_view>

#include "igm/colour.h"

namespace igm {

class Door;

// Prints the text with its colour codes translated ("|10|" pipe codes, or
// backtick codes when the text holds a backtick), then CR LF when
// `line_end`; restores the colour that was current before.
void print_codes(Door& door, std::string_view text, bool line_end = true);

// What print_codes sends for a text of pipe codes (one without a
// backtick), line end aside: the text with each code replaced by its
// colour sequence (ANSI on) or by nothing; `state` changes as set_colour
// changes the door's. Tests build the bytes a caller must get from it.
std::string pipe_code_bytes(std::string_view text, bool ansi, ColourState& state);

// Sets the colour (unless 0,0,0 or already current) and prints the text as
// it is. A text of one BS is a destructive backspace. With `line_end` the
// text is made to end in CR LF.
void print_colour(Door& door, int f, int b, int k, std::string_view text, bool line_end);

// Records the colour; in ANSI mode sends its sequence to both screens.
void set_colour(Door& door, int f, int b, int k);

// ESC [ row ; column H, sent whatever the ANSI mode.
void position_cursor(Door& door, int row, int column);

// Clears both screens and sends the cursor home (ESC [2J ESC [H, or a form
// feed without ANSI).
void clear_screen(Door& door);

// The text's backtick codes, translated under the run's ANSI mode.
std::string backtick_translation(Door& door, std::string_view text);

}  // namespace igm
