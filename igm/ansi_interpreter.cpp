#include "igm/ansi_interpreter.h"

#include <algorithm>
#include <cstdio>

namespace igm {

void ScreenInterpreter::control(uint8_t c) {
  Screen& s = screen_;
  switch (c) {
    case 7:  // BEL
      s.ring_bell();
      break;
    case 8:  // BS: moves only, erases nothing
      if (s.column() > s.left()) s.set_cursor(s.row(), s.column() - 1);
      break;
    case 9:  // TAB: counts from column 0, so column 1 goes to 8
      s.set_cursor(s.row(), (s.column() / 8) * 8 + 8);
      break;
    case 10:  // LF
      s.line_feed();
      break;
    case 12:  // FF: the PC's form feed clears and resets the colour
      s.set_attribute(7);
      s.clear_window();
      break;
    case 13:  // CR
      s.set_cursor(s.row(), s.left());
      break;
    default:
      break;
  }
}

bool ScreenInterpreter::other_sequence(const AnsiSequence& q) {
  Screen& s = screen_;
  // The cursor's moves count 0 as 1, and keep inside the window.
  const int n = std::max(q.at(0), 1);
  switch (q.final_byte) {
    case 'H':  // CUP: cursor position, row;column
    case 'f':  // HVP: the same
      s.set_cursor(n + s.top() - 1, std::max(q.at(1), 1) + s.left() - 1);
      return true;
    case 'A':  // CUU: cursor up
      s.set_cursor(s.row() - n, s.column());
      return true;
    case 'B':  // CUD: cursor down
      s.set_cursor(s.row() + n, s.column());
      return true;
    case 'C':  // CUF: cursor forward
      s.set_cursor(s.row(), s.column() + n);
      return true;
    case 'D':  // CUB: cursor back
      s.set_cursor(s.row(), s.column() - n);
      return true;
    case 's':  // SCP: save cursor position
      s.save_cursor();
      return true;
    case 'u':  // RCP: restore cursor position
      s.restore_cursor();
      return true;
    case 'J':  // ED: erase in display; every form clears the whole window
      s.clear_window();
      return true;
    case 'K':  // EL: erase to the right edge of the window
      s.erase_to_end_of_line();
      return true;
    case 'n': {  // DSR: the caller asks where the cursor is
      char reply[16];
      const int len = std::snprintf(reply, sizeof reply, "\x1b[%02d;%02dR", s.row(), s.column());
      s.send_reply(std::string_view(reply, static_cast<std::size_t>(len)));
      return true;
    }
    case 'h':  // SM: set mode, ignored
      return true;
    default:  // no sequence of ours
      return false;
  }
}

uint8_t ScreenInterpreter::rendition_one_by_one(const AnsiSequence& q) const {
  uint8_t attr = q.count == 0 ? 7 : screen_.attribute();
  for (int k = 0; k < q.count; ++k) {
    const int v = q.values[static_cast<std::size_t>(k)];
    if (v == 7) {  // inverse: foreground and background change places
      attr = static_cast<uint8_t>((attr & 0x88) | ((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
    } else if (v < kSgrValues) {
      const SgrEffect e = kSgr[static_cast<std::size_t>(v)];
      attr = static_cast<uint8_t>((attr & e.keep) | e.set);
    }
  }
  return attr;
}

std::optional<SgrEffect> ScreenInterpreter::rendition_effect(const AnsiSequence& q) {
  SgrEffect effect = q.count == 0 ? SgrEffect{0, 7} : SgrEffect{};
  for (int k = 0; k < q.count; ++k) {
    const int v = q.values[static_cast<std::size_t>(k)];
    if (v == 7) return std::nullopt;
    if (v < kSgrValues) effect = effect.then(kSgr[static_cast<std::size_t>(v)]);
  }
  return effect;
}

}  // namespace igm
