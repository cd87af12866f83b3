#include "igm/colour.h"

namespace igm {

std::string ansi_colour_sequence(ColourState& state, int f, int b, int k) {
  std::string s = "\x1b[";
  bool reset = false;  // a "0;" went out: the terminal is back to grey on black
  if (k != state.sent_blink) {
    s += k == 1 ? "0;5;" : "0;";
    state.sent_blink = k;
    reset = true;
  }
  if (f >= 8) {
    s += "1;";
  } else if (!reset) {
    s += "0;";
    reset = true;
    // The reset has just switched blinking off again.
    if (k == 1) s += "5;";
  }
  // After a reset an unchanged background would be lost, so it is given
  // again.
  if (b != state.sent_background || (reset && b != 0)) {
    if (b >= 0 && b <= 7) {
      s += '4';
      s += static_cast<char>('0' + kPcToAnsi[static_cast<std::size_t>(b)]);
      s += ';';
    }
    state.sent_background = b;
  }
  if (f >= 0 && f <= 15) {
    s += '3';
    s += static_cast<char>('0' + kPcToAnsi[static_cast<std::size_t>(f % 8)]);
    s += 'm';
  } else {
    // A colour code's number has no foreground part here ("|99|" in a
    // file line or a player's text). The sequence must end all the same,
    // or the caller's terminal reads the text after it as parameters.
    s.back() = 'm';
  }
  return s;
}

int backtick_colour(char code) {
  if (code >= '1' && code <= '9') return code - '0';
  // clang-format off
  switch (code) {
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    default: return -1;
  }
  // clang-format on
}

std::string backtick_translation(std::string_view text, bool ansi, ColourState& state) {
  size_t i = text.find('`');
  if (i == std::string_view::npos) return std::string(text);
  const int remembered_f = state.foreground, remembered_b = state.background,
            remembered_k = state.blink;

  size_t last_non_blank = text.find_last_not_of(' ');
  std::string out(text.substr(0, i));
  int previous = 0;
  bool first = true;
  while (i < text.size()) {
    if (i + 1 == text.size()) {  // a backtick that ends the text is text
      out += '`';
      break;
    }
    if (!first && i == last_non_blank) {
      out.append(text.substr(i));
      break;
    }
    const int own = backtick_colour(text[i + 1]);
    const int colour = own >= 0 ? own : previous;
    previous = colour;
    if (ansi) out += ansi_colour_sequence(state, colour, 0, 0);
    i += 2;
    const size_t next = text.find('`', i);
    if (next == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, next - i));
    i = next;
    first = false;
  }
  if (ansi) out += ansi_colour_sequence(state, remembered_f, remembered_b, remembered_k);
  return out;
}

}  // namespace igm
