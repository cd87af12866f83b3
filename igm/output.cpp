/*
 * Turns the game's text and colour codes into the bytes that are sent out. door.colour is the
 * state shared here: set_colour records into it, pipe codes change it while their text is
 * translated, and the print functions compare its sum to decide whether a colour must be sent.
 * Colours are recorded with ANSI off too; only the sequences are left out.
 */
#include "igm/output.h"

#include "igm/door_kit.h"
#include "igm/text.h"

namespace igm {

void set_colour(Door& door, int f, int b, int k) {
  door.colour.foreground = f;
  door.colour.background = b;
  door.colour.blink = k;
  if (door.settings.ansi) kit(door).emit(ansi_colour_sequence(door.colour, f, b, k));
}

std::string backtick_translation(Door& door, std::string_view text) {
  return igm::backtick_translation(text, door.settings.ansi, door.colour);
}

std::string pipe_code_bytes(std::string_view text, bool ansi, ColourState& state) {
  std::string out;
  size_t run = 0;  // start of the pending run of plain text
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '|') {
      const size_t close = text.find('|', i + 1);
      // At most two characters fit between the bars: "|10|" is a code, "|100|" stays text. After a
      // bar that opens no code the scan moves on by one character, so in "|100|5|" the second bar
      // still opens the code 5.
      if (close != std::string_view::npos && close - i <= 3) {
        // In "a|10|b" this adds "a", the colour becomes 10, and the run restarts at index 5,
        // leaving "b" for the append after the loop.
        out.append(text.substr(run, i - run));
        const int f = static_cast<int>(numeric_value(text.substr(i + 1, close - i - 1)));
        state.foreground = f;
        state.background = 0;
        state.blink = 0;
        if (ansi) out += ansi_colour_sequence(state, f, 0, 0);
        i = close + 1;
        run = i;
        continue;
      }
    }
    ++i;
  }
  out.append(text.substr(run));
  return out;
}

void print_codes(Door& door, std::string_view text, bool line_end) {
  // Taken before translating, because the translators overwrite door.colour as they go.
  const int f = door.colour.foreground, b = door.colour.background, k = door.colour.blink;
  const int remembered_sum = door.colour.sum();

  if (text.find('`') != std::string_view::npos) {
    kit(door).emit(backtick_translation(door, text));
  } else {
    kit(door).emit(pipe_code_bytes(text, door.settings.ansi, door.colour));
  }
  if (line_end) kit(door).emit(kCrLf);
  if (door.colour.sum() != remembered_sum) set_colour(door, f, b, k);
}

void print_colour(Door& door, int f, int b, int k, std::string_view text, bool line_end) {
  if (f + b + k > 0 && f + b + k != door.colour.sum()) set_colour(door, f, b, k);
  // Steps back, blanks the cell and steps back again. It returns before the line-end handling, so
  // line_end has no effect here.
  if (text == "\b") {
    kit(door).emit("\b \b");
    return;
  }
  std::string out(text);
  if (line_end) {
    if (out.empty()) {
      out = " \r\n";
    } else if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) {
    } else if (out.back() == '\r') {
      out += '\n';
    } else if (out.back() == '\n') {
      out += '\r';
    } else {
      out += kCrLf;
    }
  }
  kit(door).emit(out);
}

void position_cursor(Door& door, int row, int column) {
  door.screen.set_cursor(row, column);
  kit(door).emit("\x1b[" + decimal(row) + ";" + decimal(column) + "H");
}

void clear_screen(Door& door) {
  door.screen.clear_window();
  // ESC [2J leaves the cursor where it was on VT100-family terminals
  // (ANSI-BBS ones send it home as well): without ESC [H their next screen
  // would start wherever the last one ended.
  kit(door).send(door.settings.ansi ? "\x1b[2J\x1b[H" : "\f");
}

}  // namespace igm
