#include "igm/ansi_interpreter.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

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
  if (move_cursor(s, q.final_byte, q.at(0), q.at(1))) return true;
  switch (q.final_byte) {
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

const uint8_t* ScreenInterpreter::art(const uint8_t* at, const uint8_t* end) {
  if constexpr (std::endian::native != std::endian::little) return at;
  // Each turn from an ESC: the '[', the sixteen bytes from it, and eight
  // readable from where the text after them may start.
  constexpr std::ptrdiff_t kReadable = 1 + 16 + 8;
  const SequenceMemory::Lookup memory = memory_.lookup();
  if (!memory || end - at < kReadable) return at;
  const uint8_t* const last = end - kReadable;  // where the last turn may start
  AnsiParser::Stops stops(at, end);
  Screen::Pen pen = screen_.pen();
  for (;;) {
    // The text of this turn ends at the next ESC or control, found apart
    // from the sequence before it.
    const uint8_t* const next = stops.next();
    if (at[1] != '[') [[unlikely]] {
      break;
    }
    const uint8_t* const sequence = at + 1;
    // Where it would end if it is one seen before; the memory tells. One
    // it holds has no byte below a blank, so it ends before `next`.
    const std::size_t n = AnsiParser::glance(sequence);
    const RememberedSequence* r = memory.find_guess(sequence, n);
    if (r == nullptr) [[unlikely]] {
      break;
    }
    const uint8_t final_byte = sequence[n - 1];
    if (final_byte == 'm') [[likely]] {
      pen.set_attribute(r->keep8, r->set8);
    } else if (!move_cursor(pen, final_byte, r->count > 0 ? r->values[0] : 1,
                            r->count > 1 ? r->values[1] : 1)) {
      break;
    }
    at = sequence + n;
    const auto cells = static_cast<std::size_t>(next - at);
    if (!pen.fits(cells)) [[unlikely]] {
      break;
    }
    if (cells < 8) [[likely]] {
      pen.write_short(at, cells);  // eight readable: the turn began with enough
    } else {
      pen.write(at, cells, static_cast<std::size_t>(end - at));
    }
    at = next;
    if (at > last || *at != AnsiParser::kEsc) [[unlikely]] {
      break;
    }
  }
  screen_.put_pen(pen);
  return at;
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
