#include "igm/input.h"

#include "igm/door_kit.h"
#include "igm/keys.h"
#include "igm/output.h"
#include "igm/timer.h"

namespace igm {
namespace {

constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62;

// Acts on an extended key of the local keyboard.
void sysop_key(Door& door, int code) {
  int16_t& minutes = door.settings.minutes_left;
  switch (code) {
    case kF1:
      minutes = static_cast<int16_t>(minutes + 5 >= 1000 ? 999 : minutes + 5);
      break;
    case kF2:
      minutes = static_cast<int16_t>(minutes - 5 <= 0 ? 1 : minutes - 5);
      break;
    case kF3:
      clear_screen(door);
      print_colour(door, 15, 0, 0, "The SysOp is Returning you to LORD!!", true);
      door.sleep_ms(2000);
      door.exit(Save::kYes);
    case kF4:
      // The caller sees what was printed before the line goes down, and a
      // BBS that keeps the connection after the door's DTR gets its
      // terminal back as it was.
      door.flush_output();
      kit(door).reset_caller_modes();
      if (!door.settings.local_mode) kit(door).link().dtr(0);
      door.exit(Save::kYes);
    default:
      break;
  }
}

// Drops one key the sysop typed ahead. Only a console with a keyboard
// descriptor can hold such a key: one without (headless, or keys produced
// on demand) has none waiting, and asking it would take the key that is
// meant for this read.
void discard_local_key(Door& door) {
  if (kit(door).console().input_fd() >= 0) kit(door).console().read_key();
}

// Everything the caller typed before the prompt goes. A key that is only
// half in stays half in, so that the rest of an arrow does not arrive as
// keys of its own.
void drop_type_ahead(Door& door) {
  std::string typed;
  drain_serial_input(door, typed);
  const double now = seconds_since_midnight(door.clock().now());
  for (char c : typed) kit(door).caller_keys().feed(static_cast<uint8_t>(c), now);
  kit(door).caller_keys().drop_keys();
}

// The caller's next whole key, or "". A key left half in over two passes
// in a row that brought nothing (one whole wait between them) ends as it
// is: its rest is not coming, and the next key must not be taken for it.
std::string caller_key(Door& door, int& quiet_passes) {
  KeyDecoder& keys = kit(door).caller_keys();
  bool arrived = false;
  const double now = seconds_since_midnight(door.clock().now());
  while (!door.settings.local_mode && !keys.has_key() && kit(door).link().byte_waiting()) {
    keys.feed(kit(door).link().read_byte(), now);
    arrived = true;
  }
  kit(door).check_carrier();
  if (arrived) {
    quiet_passes = 0;
  } else if (!keys.has_key() && ++quiet_passes >= 2) {
    keys.flush();
  }
  return keys.next_key();
}

// How long a key wait may sleep. Nothing the door shows or decides while
// it waits changes between two clock minutes (minutes left, the status
// line, both time-outs), so it sleeps to the next minute unless something
// needs a look sooner: the rest of a key that is half in, a carrier that
// only shows when asked, or a sysop's terminal that has not taken all of
// the screen yet (it gets the rest once it reads again).
int key_wait_ms(Door& door) {
  constexpr int kShortWaitMs = 1000;
  // Past the minute, so that the clock has turned when the wait ends.
  constexpr int kPastTheMinuteMs = 5;
  if (kit(door).caller_keys().partial() || kit(door).console().key_pending()) return kShortWaitMs;
  if (kit(door).console().behind()) return kShortWaitMs;
  if (!door.settings.local_mode && kit(door).link().carrier_needs_asking()) return kShortWaitMs;
  const LocalTime now = door.clock().now();
  return (60 - now.second) * 1000 - now.millisecond + kPastTheMinuteMs;
}

// hotkey read; a prompt's first read drops the type-ahead, the keys after
// it in one line do not.
std::string read_key(Door& door, bool prompt_starts) {
  set_colour(door, door.colour.foreground, door.colour.background, 0);
  if (prompt_starts) {
    discard_local_key(door);
    drop_type_ahead(door);
  }

  // The keyboard time-out measures what the clock took since the read
  // began; what the sysop gave or took with F1 and F2 moves it along.
  int start = door.settings.minutes_left;
  int quiet_passes = 0;
  while (true) {
    status_line(door);
    minutes_left_update(door);
    if (door.settings.minutes_left < 3) time_out_stop(door, TimeOut::kTimeExpired);
    if (start - door.settings.minutes_left > 2) time_out_stop(door, TimeOut::kKeyboard);

    std::string key = kit(door).console().read_key();
    bool from_caller = false;
    if (key.empty()) {
      key = caller_key(door, quiet_passes);
      from_caller = true;
      if (key.empty()) {
        kit(door).wait_for_input(key_wait_ms(door));
        continue;
      }
    }
    const auto first = static_cast<unsigned char>(key[0]);
    if (key.size() == 1 && first >= ' ' && first <= 'z') return key;
    if (key == "\r" || key == "\r\n") return "";
    if (key == "\b") return key;
    // Sysop keys are extended keys of the local keyboard only: a caller's
    // bytes, an escape sequence or an Alt key never are one.
    if (from_caller || key.size() != 2 || key[0] != '\0') continue;
    const int before = door.settings.minutes_left;
    sysop_key(door, static_cast<unsigned char>(key[1]));
    start += door.settings.minutes_left - before;
  }
}

}  // namespace

void drain_serial_input(Door& door, std::string& text) {
  if (door.settings.local_mode) return;
  while (kit(door).link().byte_waiting()) text += static_cast<char>(kit(door).link().read_byte());
  kit(door).check_carrier();
}

std::string hotkey_read(Door& door) { return read_key(door, true); }

std::string line_input(Door& door, std::string_view lead) {
  drop_type_ahead(door);
  door.screen.set_cursor_visible(true);
  discard_local_key(door);
  print_colour(door, 0, 0, 0, lead, false);
  // A fast typist, a paste or one network packet brings several keys at
  // once: all of them belong to this line.
  std::string line;
  while (true) {
    const std::string key = read_key(door, false);
    if (key.empty()) break;
    if (key == "\b") {
      if (line.empty()) continue;
      line.pop_back();
      kit(door).emit("\b \b");
      continue;
    }
    kit(door).emit(key);
    line += key;
  }
  kit(door).emit("\r\n");
  door.screen.set_cursor_visible(false);
  return line;
}

void more_prompt(Door& door) {
  const ColourState before = door.colour;
  set_colour(door, 15, 0, 0);
  kit(door).emit("<More>");
  set_colour(door, before.foreground, before.background, before.blink);
  hotkey_read(door);
}

void key_prompt(Door& door) {
  const ColourState before = door.colour;
  print_colour(door, door.colour.foreground, door.colour.background, 0, "", true);
  print_colour(door, 15, 0, 0, "Press a key ...", true);
  set_colour(door, before.foreground, before.background, before.blink);
  hotkey_read(door);
}

}  // namespace igm
